// quorvel-sort's arguments parsed with getopt_long over the option table.
#include "cli/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <string_view>

#include "cli/option_table.h"

namespace quorvel {
namespace {

// getopt_long answers an option of the table with kFirst + its index: above
// any byte, so that a long option's value never reads as a short one.
constexpr int kFirst = 256;

// The option named `name` in the table, as getopt_long answers it. Worked
// out while compiling: a name the table lacks does not compile.
consteval int Id(std::string_view name) {
  for (size_t k = 0; k < std::size(kOptions); ++k) {
    if (name == kOptions[k].name) return kFirst + static_cast<int>(k);
  }
  throw "no option of that name in kOptions";
}

// getopt_long's view of the table, and its short options.
struct GetoptTable {
  std::vector<option> longs;
  std::string shorts = ":";  // ":" first: a missing value is told apart from an unknown option
  GetoptTable() {
    for (size_t k = 0; k < std::size(kOptions); ++k) {
      const OptionSpec& o = kOptions[k];
      const int has_arg = !o.value           ? no_argument
                          : o.optional_value ? optional_argument
                                             : required_argument;
      longs.push_back({o.name, has_arg, nullptr, kFirst + static_cast<int>(k)});
      if (o.short_name) {
        shorts += o.short_name;
        if (o.value) shorts += ':';
      }
    }
    longs.push_back({nullptr, 0, nullptr, 0});
  }
};

// The option's id for a value getopt_long returned: a short option's is that
// of its long form.
int Canonical(int c) {
  for (size_t k = 0; k < std::size(kOptions); ++k) {
    if (kOptions[k].short_name && kOptions[k].short_name == c) return kFirst + static_cast<int>(k);
  }
  return c;
}

// The long options whose names begin with the "--name" part of `arg`.
std::vector<std::string> LongOptionsStartingWith(const std::string& arg) {
  std::string prefix = arg.substr(2, arg.find('=') - 2);
  std::vector<std::string> names;
  for (const OptionSpec& o : kOptions) {
    if (std::strncmp(o.name, prefix.c_str(), prefix.size()) == 0) names.push_back(o.name);
  }
  return names;
}

// True when the option getopt_long answers with `value` takes no value.
bool TakesNoArgument(int value) {
  value = Canonical(value);
  return value >= kFirst && !kOptions[value - kFirst].value;
}

// `arg`'s option as typed: "--name" (perhaps abbreviated) without "=VALUE".
std::string TypedLong(const std::string& arg) { return arg.substr(0, arg.find('=')); }

// The option getopt_long just answered with `c` (a short option's letter, or
// kFirst + index for a long one) as it was typed: "-U", or "--uni" for an
// abbreviation of --unified. `value` is its optarg.
std::string Typed(int c, char* const* argv, const char* value) {
  if (c < kFirst) return std::string("-") + static_cast<char>(c);
  // A value given apart ("--unified 3") is the argument after the option.
  const int at = value != nullptr && value == argv[::optind - 1] ? ::optind - 2 : ::optind - 1;
  return TypedLong(argv[at]);
}

// The usage error for what getopt_long refused: `refused` is its optopt and
// `arg` the argument it stopped at.
std::string RefusalOf(const std::string& arg, int refused) {
  if (refused >= kFirst) return "option '" + TypedLong(arg) + "' doesn't allow an argument";
  if (refused != 0) return "invalid option -- '" + std::string(1, static_cast<char>(refused)) + "'";
  std::vector<std::string> names = LongOptionsStartingWith(arg);
  if (names.size() < 2) return "unrecognized option '" + arg + "'";
  std::string error = "option '" + arg.substr(0, arg.find('=')) + "' is ambiguous; possibilities:";
  for (const std::string& name : names) error += " '--" + name + "'";
  return error;
}

CommandLine UsageError(std::string error) {
  CommandLine line;
  line.action = CommandLine::Action::kUsageError;
  line.error = std::move(error);
  return line;
}

// The options given, by id, in the order given, each with its spelling.
struct GivenOption {
  int id;
  std::string typed;  // as typed: "-q", "--verb"
};
using Given = std::vector<GivenOption>;

// Two options that cannot be given together, or none.
std::optional<std::string> Clash(const Given& given) {
  // Each pair: an option and its opposite.
  static constexpr std::pair<int, int> kOpposites[] = {
      {Id("backup"), Id("no-backup")},   {Id("crlf"), Id("keep-line-ends")},
      {Id("natural"), Id("no-natural")}, {Id("form-file"), Id("no-form-file")},
      {Id("quiet"), Id("verbose")},      {Id("keep-groups"), Id("sort-whole-block")},
  };
  // What --like-window settles itself.
  static constexpr int kSettledByWindow[] = {
      Id("backup"),         Id("no-backup"),       Id("crlf"),
      Id("keep-line-ends"), Id("natural"),         Id("no-natural"),
      Id("form-file"),      Id("no-form-file"),    Id("class"),
      Id("keep-groups"),    Id("sort-whole-block")};
  auto find = [&](int id) {
    return std::find_if(given.begin(), given.end(),
                        [&](const GivenOption& g) { return g.id == id; });
  };
  auto has = [&](int id) { return find(id) != given.end(); };
  auto error = [&](int a, int b) {
    auto first = find(a), second = find(b);
    if (second < first) std::swap(first, second);
    return "options '" + first->typed + "' and '" + second->typed + "' exclude each other";
  };
  for (const auto& [a, b] : kOpposites) {
    if (has(a) && has(b)) return error(a, b);
  }
  if (has(Id("like-window"))) {
    for (int settled : kSettledByWindow) {
      if (has(settled)) return error(Id("like-window"), settled);
    }
  }
  return std::nullopt;
}

// The number of context lines in `text`, or none when it is not a number.
std::optional<size_t> ContextLines(const char* text) {
  if (*text == '\0' || std::strlen(text) > 9) return std::nullopt;
  size_t n = 0;
  for (const char* c = text; *c; ++c) {
    if (*c < '0' || *c > '9') return std::nullopt;
    n = n * 10 + static_cast<size_t>(*c - '0');
  }
  return n;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  std::vector<std::string> storage = {"quorvel-sort"};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : storage) argv.push_back(arg.data());
  argv.push_back(nullptr);
  static const GetoptTable table;

  CommandLine line;
  ToolOptions& options = line.options;
  SortChoices& choices = options.choices;
  Given given;
  ::opterr = 0;
  ::optind = 0;  // start afresh, as for a new program
  for (;;) {
    int c = ::getopt_long(static_cast<int>(storage.size()), argv.data(), table.shorts.c_str(),
                          table.longs.data(), nullptr);
    if (c == -1) break;
    if (c == ':') {
      // MinGW's getopt_long also answers ':' for a value given to a flag.
      if (TakesNoArgument(::optopt)) return UsageError(RefusalOf(argv[::optind - 1], ::optopt));
      return UsageError("option '" + Typed(::optopt, argv.data(), nullptr) +
                        "' requires an argument");
    }
    if (Canonical(c) < kFirst) return UsageError(RefusalOf(argv[::optind - 1], ::optopt));
    const std::string typed = Typed(c, argv.data(), ::optarg);
    c = Canonical(c);
    given.push_back({c, typed});
    const char* value = ::optarg;
    if (c == Id("check")) {
      options.check = true;
    } else if (c == Id("diff")) {
      options.diff = true;
    } else if (c == Id("color")) {
      const std::string_view when = value ? value : "always";
      if (when == "auto") {
        line.color = ColorChoice::kAuto;
      } else if (when == "always") {
        line.color = ColorChoice::kAlways;
      } else if (when == "never") {
        line.color = ColorChoice::kNever;
      } else {
        return UsageError("option '" + typed + "' takes auto, always or never, not '" +
                          std::string(when) + "'");
      }
    } else if (c == Id("unified")) {
      const std::optional<size_t> n = ContextLines(value);
      if (!n) {
        return UsageError("option '" + typed + "' takes a number of lines, not '" +
                          std::string(value) + "'");
      }
      options.context = *n;
    } else if (c == Id("format")) {
      const std::string_view format = value;
      if (format == "text") {
        options.format = CheckFormat::kText;
      } else if (format == "github") {
        options.format = CheckFormat::kGithub;
      } else if (format == "gcc") {
        options.format = CheckFormat::kGcc;
      } else {
        return UsageError("option '" + typed + "' takes text, github or gcc, not '" +
                          std::string(format) + "'");
      }
    } else if (c == Id("no-summary")) {
      options.summary = false;
    } else if (c == Id("force-exclude")) {
      options.force_exclude = true;
    } else if (c == Id("quiet")) {
      options.verbosity = Verbosity::kQuiet;
    } else if (c == Id("verbose")) {
      options.verbosity = Verbosity::kVerbose;
    } else if (c == Id("backup") || c == Id("no-backup")) {
      choices.backup = c == Id("backup");
    } else if (c == Id("crlf") || c == Id("keep-line-ends")) {
      choices.crlf = c == Id("crlf");
    } else if (c == Id("like-window")) {
      options.like_window = true;
    } else if (c == Id("natural") || c == Id("no-natural")) {
      choices.natural = c == Id("natural");
    } else if (c == Id("keep-groups") || c == Id("sort-whole-block")) {
      choices.whole_block = c == Id("sort-whole-block");
    } else if (c == Id("form-file") || c == Id("no-form-file")) {
      choices.form_file = c == Id("form-file");
    } else if (c == Id("class")) {
      if (!choices.ancestors) choices.ancestors.emplace();
      choices.ancestors->emplace_back(value);
    } else if (c == Id("no-config")) {
      options.project_files = false;
    } else if (c == Id("exclude")) {
      options.excludes.emplace_back(value);
    } else if (c == Id("stdin-filename")) {
      options.stdin_filename = value;
    } else if (c == Id("completion")) {
      line.completion = value;
      if (CompletionScript(line.completion).empty()) {
        return UsageError("option '" + typed + "' takes bash, zsh, fish or powershell, not '" +
                          line.completion + "'");
      }
    }
  }
  auto find = [&](int id) {
    return std::find_if(given.begin(), given.end(),
                        [&](const GivenOption& g) { return g.id == id; });
  };
  auto has = [&](int id) { return find(id) != given.end(); };
  if (has(Id("help"))) {
    line.action = CommandLine::Action::kHelp;
    return line;
  }
  if (has(Id("version"))) {
    line.action = CommandLine::Action::kVersion;
    return line;
  }
  if (has(Id("completion"))) {
    line.action = CommandLine::Action::kCompletion;
    return line;
  }
  if (std::optional<std::string> clash = Clash(given)) return UsageError(*clash);
  for (int i = ::optind; i < static_cast<int>(storage.size()); ++i)
    line.files.emplace_back(argv[i]);
  const bool from_stdin =
      std::find(line.files.begin(), line.files.end(), kStandardInput) != line.files.end();
  if (line.files.empty()) return UsageError("missing FILE");
  if (from_stdin && line.files.size() > 1) {
    return UsageError("FILE '-' (standard input) must be the only FILE");
  }
  if (has(Id("format")) && !options.check) {
    return UsageError("option '" + find(Id("format"))->typed + "' needs option '--check'");
  }
  if (options.stdin_filename && !from_stdin) {
    return UsageError("option '" + find(Id("stdin-filename"))->typed +
                      "' needs FILE '-' (standard input)");
  }
  return line;
}

bool AutoColor(bool output_is_terminal, const char* no_color) {
  return output_is_terminal && (no_color == nullptr || *no_color == '\0');
}

}  // namespace quorvel
