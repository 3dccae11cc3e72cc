#pragma once

// quorvel-sort's option table, and the --help text and shell completions
// made from it.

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

// Every option, in the order --help lists them. In the header so that the
// parser finds its options by name while compiling.
inline constexpr OptionSpec kOptions[] = {
    {"check", 0, nullptr, false, Completes::kNothing, nullptr,
     "write nothing; name each unit whose block is not in order, and exit with 1 if there is "
     "one"},
    {"diff", 0, nullptr, false, Completes::kNothing, nullptr,
     "write nothing; print a unified diff of what sorting would change (with --check, also exit "
     "with 1)"},
    {"color", 0, "WHEN", true, Completes::kWords, "auto always never",
     "colour the diff: auto (on a terminal, unless NO_COLOR is set; the default), always (also "
     "with no WHEN) or never"},
    {"unified", 'U', "N", false, Completes::kNothing, nullptr,
     "show N lines of context around each change of the diff (3 by default)"},
    {"format", 0, "FORMAT", false, Completes::kWords, "text github gcc",
     "how --check names a unit out of order: text (FILE:LINE: not in order; the default), github "
     "(an error annotation of GitHub Actions) or gcc (FILE:LINE: error: not in order)"},
    {"quiet", 'q', nullptr, false, Completes::kNothing, nullptr, "print errors only"},
    {"verbose", 'v', nullptr, false, Completes::kNothing, nullptr,
     "name every unit, also those left as they were"},
    {"no-summary", 0, nullptr, false, Completes::kNothing, nullptr,
     "print no summary line (as the pre-commit hooks, whose files come in batches)"},
    {"backup", 0, nullptr, false, Completes::kNothing, nullptr,
     "write a backup of each unit sorted (its name with the last three characters replaced by "
     "BAK), as the window does"},
    {"no-backup", 0, nullptr, false, Completes::kNothing, nullptr, "write no backup (the default)"},
    {"crlf", 0, nullptr, false, Completes::kNothing, nullptr,
     "end every line with CR LF, as the window does"},
    {"keep-line-ends", 0, nullptr, false, Completes::kNothing, nullptr,
     "keep each line's own line end and every byte outside the moved lines (the default)"},
    {"like-window", 0, nullptr, false, Completes::kNothing, nullptr,
     "sort as the window's OK does: by the class(TForm) line only, with CR LF, the backup, and "
     "a unit in order rewritten too; reads no project file"},
    {"natural", 0, nullptr, false, Completes::kNothing, nullptr,
     "compare runs of digits by their value (Button2 before Button10)"},
    {"no-natural", 0, nullptr, false, Completes::kNothing, nullptr,
     "compare digits one by one (the default)"},
    {"keep-groups", 0, nullptr, false, Completes::kNothing, nullptr,
     "keep blank lines, comments, region markers and each line under a comment in place, and "
     "sort each run of lines between them on its own, leading blanks left out (the default)"},
    {"sort-whole-block", 0, nullptr, false, Completes::kNothing, nullptr,
     "sort every line of the block with the rest, whole lines compared, as the window does"},
    {"form-file", 0, nullptr, false, Completes::kNothing, nullptr,
     "sort the class that the form file beside the unit (.dfm, .lfm, .fmx, .xfm) names (the "
     "default)"},
    {"no-form-file", 0, nullptr, false, Completes::kNothing, nullptr,
     "read no form file; sort by the class(TForm) line"},
    {"class", 0, "NAME", false, Completes::kNothing, nullptr,
     "sort the first class derived from NAME (may be given more than once)"},
    {"no-config", 0, nullptr, false, Completes::kNothing, nullptr,
     "read no project file (quorvel.toml)"},
    {"exclude", 0, "GLOB", false, Completes::kNothing, nullptr,
     "leave out of a directory's walk what matches GLOB by name, or by its path from that "
     "directory (may be given more than once)"},
    {"force-exclude", 0, nullptr, false, Completes::kNothing, nullptr,
     "leave out also a FILE named, or standard input's --stdin-filename, that --exclude or the "
     "project file excludes (standard input then passes through unchanged)"},
    {"stdin-filename", 0, "NAME", false, Completes::kFiles, nullptr,
     "the name standard input goes by in messages and diffs, and for its project and form file"},
    {"completion", 0, "SHELL", false, Completes::kWords, "bash zsh fish powershell",
     "print a completion script for SHELL (bash, zsh, fish or powershell) and exit"},
    {"help", 'h', nullptr, false, Completes::kNothing, nullptr, "print this help and exit"},
    {"version", 0, nullptr, false, Completes::kNothing, nullptr, "print the version and exit"},
};

// The text --help prints: a synopsis, what the tool does, each option of
// kOptions and the exit statuses, in lines of at most 80 columns.
std::string HelpText();

// A completion script for `shell` ("bash", "zsh", "fish" or "powershell")
// made from kOptions; empty for any other shell.
std::string CompletionScript(const std::string& shell);

}  // namespace quorvel
