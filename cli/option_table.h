#pragma once

// quorvel-sort's option table: each option's flags, its value, its
// quorvel.toml key, its default and what --like-window makes of it. The
// parser, the project file's reader, --help and the shell completions all
// read it; a new option is a row here, the field it sets (in ToolOptions, or
// SortChoices and SortOptions) and its text in the manual page.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "cli/project_file.h"
#include "order/grouping.h"
#include "sort/sort_options.h"

namespace quorvel {

// What a value of an option is completed from by a shell.
enum class Completes {
  kNothing,  // the option takes no value, or any text
  kFiles,    // a file name
  kWords,    // one of `words`
};

// The value an option takes, if any.
struct ValueSpec {
  const char* name = nullptr;      // the value's name in --help, or null for a flag
  bool optional = false;           // may be left out ("--color" alone)
  const char* left_out = nullptr;  // with `optional`: the value that stands for none
  Completes completes = Completes::kNothing;
  const char* words = nullptr;          // with Completes::kWords, the only values, blank-separated
  const char* default_value = nullptr;  // taken, as if given, when the option is not
};

// What a flag given does to the command line, with its value (a word of the
// option's, when it has words); an error's end ("takes ..., not 'x'") that
// follows "option 'FLAG' ", or empty.
using Apply = std::string (*)(CommandLine& line, const char* value);

// One flag of an option: "--natural", "-q, --quiet".
struct Flag {
  const char* name = nullptr;  // the long name, without "--"; null for no flag
  char short_name = 0;         // its one-letter form, or 0
  const char* help = nullptr;  // what it does, one sentence for --help, unwrapped; " (the
                               // default)" is added for the choice the option makes by default
  bool on = true;              // for an option with a `choice`: what this flag chooses
  Apply apply = nullptr;       // for one without: what it does; null for an action (--help)
};

// What --like-window makes of an option.
struct WindowRule {
  // The option is the window's: given beside --like-window, it is an error.
  bool settles = false;
  bool on = false;  // for a `choice`: the window's; for a list: none
};

// One option: one flag, or a flag and its opposite, which exclude each other.
struct OptionSpec {
  std::array<Flag, 2> flags;  // in the order --help lists them
  ValueSpec value = {};
  // A choice of how to sort, made by the flags' `on`, else by the project
  // file's key (true or false), else `default_on`; `sorts` gives it to the run.
  std::optional<bool> SortChoices::*choice = nullptr;
  bool default_on = false;
  void (*sorts)(SortOptions& options, bool on) = nullptr;
  // The project file's key, or null; for an option without a `choice`, its
  // value is a list of strings that `list` takes, `key_takes` saying what
  // (for the error "KEY must be KEY_TAKES").
  const char* key = nullptr;
  std::vector<std::string>& (*list)(SortChoices& choices) = nullptr;
  const char* key_takes = nullptr;
  WindowRule window = {};

  constexpr size_t FlagCount() const { return flags[1].name ? 2 : 1; }
};

// Every option, in the order --help lists them. In the header so that the
// parser finds its flags by name while compiling.
inline constexpr OptionSpec kOptions[] = {
    {.flags = {{{.name = "check",
                 .help = "write nothing; name each unit whose block is not in order, and exit "
                         "with 1 if there is one",
                 .apply = [](CommandLine& l, const char*) -> std::string {
                   l.options.check = true;
                   return {};
                 }}}}},
    {.flags = {{{.name = "diff",
                 .help = "write nothing; print a unified diff of what sorting would change (with "
                         "--check, also exit with 1)",
                 .apply = [](CommandLine& l, const char*) -> std::string {
                   l.options.diff = true;
                   return {};
                 }}}}},
    {.flags = {{{.name = "color",
                 .help = "colour the diff: auto (on a terminal, unless NO_COLOR is set; the "
                         "default), always (also with no WHEN) or never",
                 .apply = [](CommandLine& l, const char* when) -> std::string {
                   const std::string_view w = when;
                   l.color = w == "always"  ? ColorChoice::kAlways
                             : w == "never" ? ColorChoice::kNever
                                            : ColorChoice::kAuto;
                   return {};
                 }}}},
     .value = {.name = "WHEN",
               .optional = true,
               .left_out = "always",
               .completes = Completes::kWords,
               .words = "auto always never",
               .default_value = "auto"}},
    {.flags = {{{.name = "unified",
                 .short_name = 'U',
                 .help = "show N lines of context around each change of the diff (3 by default)",
                 .apply = [](CommandLine& l, const char* n) -> std::string {
                   // At most nine digits: no overflow.
                   const std::string_view digits = n;
                   if (digits.empty() || digits.size() > 9 ||
                       digits.find_first_not_of("0123456789") != std::string_view::npos) {
                     return "takes a number of lines, not '" + std::string(digits) + "'";
                   }
                   l.options.context = std::stoul(std::string(digits));
                   return {};
                 }}}},
     .value = {.name = "N", .default_value = "3"}},
    {.flags = {{{.name = "format",
                 .help = "how --check names a unit out of order: text (FILE:LINE: not in order; "
                         "the default), github (an error annotation of GitHub Actions) or gcc "
                         "(FILE:LINE: error: not in order)",
                 .apply = [](CommandLine& l, const char* format) -> std::string {
                   const std::string_view f = format;
                   l.options.format = f == "github" ? CheckFormat::kGithub
                                      : f == "gcc"  ? CheckFormat::kGcc
                                                    : CheckFormat::kText;
                   return {};
                 }}}},
     .value = {.name = "FORMAT",
               .completes = Completes::kWords,
               .words = "text github gcc",
               .default_value = "text"}},
    {.flags = {{{.name = "quiet",
                 .short_name = 'q',
                 .help = "print errors only",
                 .apply = [](CommandLine& l, const char*) -> std::string {
                   l.options.verbosity = Verbosity::kQuiet;
                   return {};
                 }},
                {.name = "verbose",
                 .short_name = 'v',
                 .help = "name every unit, also those left as they were",
                 .apply = [](CommandLine& l, const char*) -> std::string {
                   l.options.verbosity = Verbosity::kVerbose;
                   return {};
                 }}}}},
    {.flags = {{{.name = "no-summary",
                 .help = "print no summary line (as the pre-commit hooks, whose files come in "
                         "batches)",
                 .apply = [](CommandLine& l, const char*) -> std::string {
                   l.options.summary = false;
                   return {};
                 }}}}},
    {.flags = {{{.name = "backup",
                 .help = "write a backup of each unit sorted (its name with the last three "
                         "characters replaced by BAK), as the window does"},
                {.name = "no-backup", .help = "write no backup", .on = false}}},
     .choice = &SortChoices::backup,
     .default_on = false,
     .sorts = [](SortOptions& o, bool on) { o.backup = on; },
     .key = "backup",
     .window = {.settles = true, .on = true}},
    {.flags = {{{.name = "crlf", .help = "end every line with CR LF, as the window does"},
                {.name = "keep-line-ends",
                 .help = "keep each line's own line end and every byte outside the moved lines",
                 .on = false}}},
     .choice = &SortChoices::crlf,
     .default_on = false,
     .sorts = [](SortOptions& o, bool on) { o.keep_line_ends = !on; },
     .key = "crlf",
     .window = {.settles = true, .on = true}},
    {.flags = {{{.name = "like-window",
                 .help = "sort as the window's OK does: by the class(TForm) line only, with CR "
                         "LF, the backup, and a unit in order rewritten too; reads no project "
                         "file",
                 .apply = [](CommandLine& l, const char*) -> std::string {
                   l.options.like_window = true;
                   return {};
                 }}}}},
    {.flags = {{{.name = "natural",
                 .help = "compare runs of digits by their value (Button2 before Button10)"},
                {.name = "no-natural", .help = "compare digits one by one", .on = false}}},
     .choice = &SortChoices::natural,
     .default_on = false,
     .sorts = [](SortOptions& o, bool on) { o.natural = on; },
     .key = "natural",
     .window = {.settles = true, .on = false}},
    {.flags = {{{.name = "keep-groups",
                 .help = "keep blank lines, comments, region markers and each line under a "
                         "comment in place, and sort each run of lines between them on its own, "
                         "leading blanks left out",
                 .on = false},
                {.name = "sort-whole-block",
                 .help = "sort every line of the block with the rest, whole lines compared, as "
                         "the window does"}}},
     .choice = &SortChoices::whole_block,
     .default_on = false,
     .sorts = [](SortOptions& o,
                 bool on) { o.grouping = on ? Grouping::kWholeBlock : Grouping::kKeepGroups; },
     .key = "sort-whole-block",
     .window = {.settles = true, .on = true}},
    {.flags = {{{.name = "form-file",
                 .help = "sort the class that the form file beside the unit (.dfm, .lfm, .fmx, "
                         ".xfm) names"},
                {.name = "no-form-file",
                 .help = "read no form file; sort by the class(TForm) line",
                 .on = false}}},
     .choice = &SortChoices::form_file,
     .default_on = true,
     .sorts = [](SortOptions& o, bool on) { o.form_file = on; },
     .key = "form-file",
     .window = {.settles = true, .on = false}},
    {.flags = {{{.name = "class",
                 .help = "sort the first class derived from NAME (may be given more than once)",
                 .apply = [](CommandLine& l, const char* name) -> std::string {
                   std::optional<std::vector<std::string>>& ancestors = l.options.choices.ancestors;
                   if (!ancestors) ancestors.emplace();
                   ancestors->emplace_back(name);
                   return {};
                 }}}},
     .value = {.name = "NAME"},
     .key = "class",
     .list = [](SortChoices& c) -> std::vector<std::string>& { return c.ancestors.emplace(); },
     .key_takes = "a class name or a list of class names",
     .window = {.settles = true}},
    {.flags = {{{.name = "no-config",
                 .help = "read no project file (quorvel.toml)",
                 .apply = [](CommandLine& l, const char*) -> std::string {
                   l.options.project_files = false;
                   return {};
                 }}}}},
    {.flags = {{{.name = "exclude",
                 .help = "leave out of a directory's walk what matches GLOB by name, or by its "
                         "path from that directory (may be given more than once)",
                 .apply = [](CommandLine& l, const char* glob) -> std::string {
                   l.options.excludes.emplace_back(glob);
                   return {};
                 }}}},
     .value = {.name = "GLOB"},
     .key = "exclude",
     .list = [](SortChoices& c) -> std::vector<std::string>& { return c.excludes; },
     .key_takes = "a glob or a list of globs"},
    {.flags = {{{.name = "force-exclude",
                 .help = "leave out also a FILE named, or standard input's --stdin-filename, "
                         "that --exclude or the project file excludes (standard input then "
                         "passes through unchanged)",
                 .apply = [](CommandLine& l, const char*) -> std::string {
                   l.options.force_exclude = true;
                   return {};
                 }}}}},
    {.flags = {{{.name = "stdin-filename",
                 .help = "the name standard input goes by in messages and diffs, and for its "
                         "project and form file",
                 .apply = [](CommandLine& l, const char* name) -> std::string {
                   l.options.stdin_filename = name;
                   return {};
                 }}}},
     .value = {.name = "NAME", .completes = Completes::kFiles}},
    {.flags = {{{.name = "completion",
                 .help = "print a completion script for SHELL (bash, zsh, fish or powershell) "
                         "and exit",
                 .apply = [](CommandLine& l, const char* shell) -> std::string {
                   l.completion = shell;
                   return {};
                 }}}},
     .value = {.name = "SHELL",
               .completes = Completes::kWords,
               .words = "bash zsh fish powershell"}},
    {.flags = {{{.name = "help", .short_name = 'h', .help = "print this help and exit"}}}},
    {.flags = {{{.name = "version", .help = "print the version and exit"}}}},
};

// A flag of kOptions with the option it belongs to.
struct FlagOf {
  const OptionSpec* option;
  const Flag* flag;
};

// Every flag of kOptions, in the order --help lists them.
inline constexpr auto kFlags = [] {
  constexpr size_t count = [] {
    size_t n = 0;
    for (const OptionSpec& o : kOptions) n += o.FlagCount();
    return n;
  }();
  std::array<FlagOf, count> flags{};
  size_t k = 0;
  for (const OptionSpec& o : kOptions) {
    for (size_t i = 0; i < o.FlagCount(); ++i) flags[k++] = {&o, &o.flags[i]};
  }
  return flags;
}();

// The option whose project file key is `key`, or null.
constexpr const OptionSpec* OptionWithKey(std::string_view key) {
  for (const OptionSpec& o : kOptions) {
    if (o.key && key == o.key) return &o;
  }
  return nullptr;
}

// What --help says of `f`: its help, and whether it makes the default choice.
std::string HelpOf(const FlagOf& f);

// The text --help prints: a synopsis, what the tool does, each flag of
// kFlags and the exit statuses, in lines of at most 80 columns.
std::string HelpText();

// A completion script for `shell` ("bash", "zsh", "fish" or "powershell")
// made from kFlags; empty for any other shell.
std::string CompletionScript(const std::string& shell);

}  // namespace quorvel
