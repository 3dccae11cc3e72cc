// quorvel-sort's arguments parsed with getopt_long over the option table,
// each flag doing what its row says.
#include "cli/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

#include "cli/messages.h"
#include "cli/option_table.h"

namespace quorvel {
namespace {

// getopt_long answers a flag of the table with kFirst + its index in
// kFlags: above any byte, so that a long option's value never reads as a
// short one.
constexpr int kFirst = 256;

// The flag named `name` in the table, as getopt_long answers it. Worked out
// while compiling: a name the table lacks does not compile.
consteval int Id(std::string_view name) {
  for (size_t k = 0; k < kFlags.size(); ++k) {
    if (name == kFlags[k].flag->name) return kFirst + static_cast<int>(k);
  }
  throw "no flag of that name in kOptions";
}

// getopt_long's view of the table, and its short options.
struct GetoptTable {
  std::vector<option> longs;
  std::string shorts = ":";  // ":" first: a missing value is told apart from an unknown option
  GetoptTable() {
    for (size_t k = 0; k < kFlags.size(); ++k) {
      const Flag& f = *kFlags[k].flag;
      const ValueSpec& v = kFlags[k].option->value;
      const int has_arg = !v.name      ? no_argument
                          : v.optional ? optional_argument
                                       : required_argument;
      longs.push_back({f.name, has_arg, nullptr, kFirst + static_cast<int>(k)});
      if (f.short_name) {
        shorts += f.short_name;
        if (v.name) shorts += ':';
      }
    }
    longs.push_back({nullptr, 0, nullptr, 0});
  }
};

// The option's id for a value getopt_long returned: a short option's is that
// of its long form.
int Canonical(int c) {
  for (size_t k = 0; k < kFlags.size(); ++k) {
    if (kFlags[k].flag->short_name && kFlags[k].flag->short_name == c) {
      return kFirst + static_cast<int>(k);
    }
  }
  return c;
}

// The long options whose names begin with the "--name" part of `arg`.
std::vector<std::string> LongOptionsStartingWith(const std::string& arg) {
  std::string prefix = arg.substr(2, arg.find('=') - 2);
  std::vector<std::string> names;
  for (const FlagOf& f : kFlags) {
    if (std::strncmp(f.flag->name, prefix.c_str(), prefix.size()) == 0)
      names.push_back(f.flag->name);
  }
  return names;
}

// True when the option getopt_long answers with `value` takes no value.
bool TakesNoArgument(int value) {
  value = Canonical(value);
  return value >= kFirst && !kFlags[value - kFirst].option->value.name;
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
  if (refused >= kFirst) return OptionTakesNoArgument(TypedLong(arg));
  if (refused != 0) return InvalidOption(static_cast<char>(refused));
  std::vector<std::string> names = LongOptionsStartingWith(arg);
  if (names.size() < 2) return UnrecognizedOption(arg);
  return AmbiguousOption(arg.substr(0, arg.find('=')), names);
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

// Two flags that cannot be given together, or none: a flag and its
// opposite, then --like-window and a flag of an option it settles; of
// several such, the first in --help's order.
std::optional<std::string> Clash(const Given& given) {
  auto find = [&](const Flag& flag) {
    return std::find_if(given.begin(), given.end(),
                        [&](const GivenOption& g) { return kFlags[g.id - kFirst].flag == &flag; });
  };
  auto has = [&](const Flag& flag) { return find(flag) != given.end(); };
  auto error = [&](const Flag& a, const Flag& b) {
    auto first = find(a), second = find(b);
    if (second < first) std::swap(first, second);
    return OptionsExcludeEachOther(first->typed, second->typed);
  };
  for (const OptionSpec& o : kOptions) {
    if (o.FlagCount() == 2 && has(o.flags[0]) && has(o.flags[1]))
      return error(o.flags[0], o.flags[1]);
  }
  const Flag& like_window = *kFlags[Id("like-window") - kFirst].flag;
  if (has(like_window)) {
    for (const OptionSpec& o : kOptions) {
      for (size_t k = 0; o.window.settles && k < o.FlagCount(); ++k) {
        if (has(o.flags[k])) return error(like_window, o.flags[k]);
      }
    }
  }
  return std::nullopt;
}

// True when `value` is one of the blank-separated `words`.
bool IsWord(std::string_view words, std::string_view value) {
  for (size_t at = 0; at <= words.size();) {
    const size_t end = std::min(words.find(' ', at), words.size());
    if (words.substr(at, end - at) == value) return true;
    at = end + 1;
  }
  return false;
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
  Given given;
  for (const FlagOf& f : kFlags) {
    if (f.option->value.default_value) f.flag->apply(line, f.option->value.default_value);
  }
  ::opterr = 0;
  ::optind = 0;  // start afresh, as for a new program
  for (;;) {
    int c = ::getopt_long(static_cast<int>(storage.size()), argv.data(), table.shorts.c_str(),
                          table.longs.data(), nullptr);
    if (c == -1) break;
    if (c == ':') {
      // MinGW's getopt_long also answers ':' for a value given to a flag.
      if (TakesNoArgument(::optopt)) return UsageError(RefusalOf(argv[::optind - 1], ::optopt));
      return UsageError(OptionNeedsArgument(Typed(::optopt, argv.data(), nullptr)));
    }
    if (Canonical(c) < kFirst) return UsageError(RefusalOf(argv[::optind - 1], ::optopt));
    const std::string typed = Typed(c, argv.data(), ::optarg);
    c = Canonical(c);
    given.push_back({c, typed});
    const FlagOf& flag = kFlags[c - kFirst];
    const ValueSpec& spec = flag.option->value;
    const char* value = ::optarg ? ::optarg : spec.left_out;
    if (spec.words && !IsWord(spec.words, value)) {
      return UsageError(OptionTakesWords(typed, spec.words, value));
    }
    if (flag.option->choice) {
      options.choices.*flag.option->choice = flag.flag->on;
    } else if (flag.flag->apply) {
      if (std::string error = flag.flag->apply(line, value); !error.empty()) {
        return UsageError(OptionRefusesValue(typed, error));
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
  if (line.files.empty()) return UsageError(std::string(kMissingFile));
  if (from_stdin && line.files.size() > 1) return UsageError(std::string(kStandardInputAlone));
  if (has(Id("format")) && !options.check) {
    return UsageError(OptionNeedsOption(find(Id("format"))->typed, "--check"));
  }
  if (options.stdin_filename && !from_stdin) {
    return UsageError(OptionNeedsStandardInput(find(Id("stdin-filename"))->typed));
  }
  return line;
}

bool AutoColor(bool output_is_terminal, const char* no_color) {
  return output_is_terminal && (no_color == nullptr || *no_color == '\0');
}

}  // namespace quorvel
