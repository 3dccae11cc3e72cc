#pragma once

// quorvel-sort's option table, and the --help text and shell completions
// made from it.

#include <span>
#include <string>

namespace quorvel {

// What a value of an option is completed from by a shell.
enum class Completes {
  kNothing,  // the option takes no value, or any text
  kFiles,    // a file name
  kWords,    // one of the words of `choices`
};

// One option of quorvel-sort, as the parser, --help and the shell
// completions all see it.
struct OptionSpec {
  const char* name;     // the long name, without "--"
  char short_name;      // its one-letter form, or 0
  const char* value;    // the value's name in --help, or null for a flag
  bool optional_value;  // the value may be left out ("--color" alone)
  Completes completes;  // how a shell completes the value
  const char* choices;  // with Completes::kWords, the words, blank-separated
  const char* help;     // what it does, one sentence for --help, unwrapped
};

// Every option, in the order --help lists them.
std::span<const OptionSpec> Options();

// The text --help prints: a synopsis, what the tool does, each option of
// Options() and the exit statuses, in lines of at most 80 columns.
std::string HelpText();

// A completion script for `shell` ("bash", "zsh" or "fish") made from
// Options(); empty for any other shell.
std::string CompletionScript(const std::string& shell);

}  // namespace quorvel
