#include "cli/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace quorvel {
namespace {

// The values getopt_long returns for the long options; above any byte, so
// that a long option's value never reads as a short one.
enum LongOption : int {
  kCheck = 256,
  kDiff,
  kKeepLineEnds,
  kNoBackup,
  kNatural,
  kNoNatural,
  kFormFile,
  kNoFormFile,
  kClass,
  kNoConfig,
  kExclude,
  kStdinFilename,
  kHelp,
  kVersion,
};

const option kLongOptions[] = {
    {"check", no_argument, nullptr, kCheck},
    {"diff", no_argument, nullptr, kDiff},
    {"keep-line-ends", no_argument, nullptr, kKeepLineEnds},
    {"no-backup", no_argument, nullptr, kNoBackup},
    {"natural", no_argument, nullptr, kNatural},
    {"no-natural", no_argument, nullptr, kNoNatural},
    {"form-file", no_argument, nullptr, kFormFile},
    {"no-form-file", no_argument, nullptr, kNoFormFile},
    {"class", required_argument, nullptr, kClass},
    {"no-config", no_argument, nullptr, kNoConfig},
    {"exclude", required_argument, nullptr, kExclude},
    {"stdin-filename", required_argument, nullptr, kStdinFilename},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// The long options whose names begin with the "--name" part of `arg`.
std::vector<std::string> LongOptionsStartingWith(const std::string& arg) {
  std::string prefix = arg.substr(2, arg.find('=') - 2);
  std::vector<std::string> names;
  for (const option* o = kLongOptions; o->name != nullptr; ++o) {
    if (std::strncmp(o->name, prefix.c_str(), prefix.size()) == 0) names.push_back(o->name);
  }
  return names;
}

// The name of the long option whose value is `value`.
std::string LongName(int value) { return std::string("--") + kLongOptions[value - kCheck].name; }

// True when the long option getopt_long answers with `value` takes no value.
bool TakesNoArgument(int value) {
  for (const option& o : kLongOptions) {
    if (o.name != nullptr && o.val == value) return o.has_arg == no_argument;
  }
  return false;
}

// The usage error for what getopt_long refused: `refused` is its optopt and
// `arg` the argument it stopped at.
std::string RefusalOf(const std::string& arg, int refused) {
  if (refused >= kCheck) return "option '" + LongName(refused) + "' doesn't allow an argument";
  if (refused != 0) return "invalid option -- '" + std::string(1, static_cast<char>(refused)) + "'";
  std::vector<std::string> names = LongOptionsStartingWith(arg);
  if (names.size() < 2) return "unrecognized option '" + arg + "'";
  std::string error = "option '" + arg.substr(0, arg.find('=')) + "' is ambiguous; possibilities:";
  for (const std::string& name : names) error += " '--" + name + "'";
  return error;
}

// Sets *choice to `value`, or returns a usage error when the option of the
// other value, `other`, set it already.
std::optional<std::string> Choose(std::optional<bool>* choice, bool value, int option, int other) {
  if (choice->has_value() && **choice != value) {
    return "options '" + LongName(other) + "' and '" + LongName(option) + "' exclude each other";
  }
  *choice = value;
  return std::nullopt;
}

CommandLine UsageError(std::string error) {
  CommandLine line;
  line.action = CommandLine::Action::kUsageError;
  line.error = std::move(error);
  return line;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  std::vector<std::string> storage = {"quorvel-sort"};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : storage) argv.push_back(arg.data());
  argv.push_back(nullptr);

  CommandLine line;
  ToolOptions& options = line.options;
  bool help = false, version = false;
  // ":" first: a missing value is told apart from an unknown option.
  ::opterr = 0;
  ::optind = 0;  // start afresh, as for a new program
  for (;;) {
    const int c =
        ::getopt_long(static_cast<int>(storage.size()), argv.data(), ":h", kLongOptions, nullptr);
    if (c == -1) break;
    switch (c) {
      case kCheck:
        options.check = true;
        break;
      case kDiff:
        options.diff = true;
        break;
      case kKeepLineEnds:
        options.keep_line_ends = true;
        break;
      case kNoBackup:
        options.no_backup = true;
        break;
      case kNatural:
      case kNoNatural:
        if (auto error = Choose(&options.choices.natural, c == kNatural, c,
                                c == kNatural ? kNoNatural : kNatural)) {
          return UsageError(*error);
        }
        break;
      case kFormFile:
      case kNoFormFile:
        if (auto error = Choose(&options.choices.form_file, c == kFormFile, c,
                                c == kFormFile ? kNoFormFile : kFormFile)) {
          return UsageError(*error);
        }
        break;
      case kClass:
        if (!options.choices.ancestors) options.choices.ancestors.emplace();
        options.choices.ancestors->emplace_back(::optarg);
        break;
      case kNoConfig:
        options.project_files = false;
        break;
      case kExclude:
        options.excludes.emplace_back(::optarg);
        break;
      case kStdinFilename:
        options.stdin_filename = ::optarg;
        break;
      case 'h':
      case kHelp:
        help = true;
        break;
      case kVersion:
        version = true;
        break;
      case ':':
        // MinGW's getopt_long also answers ':' for a value given to a flag.
        if (TakesNoArgument(::optopt)) return UsageError(RefusalOf(argv[::optind - 1], ::optopt));
        return UsageError("option '" + LongName(::optopt) + "' requires an argument");
      default:
        return UsageError(RefusalOf(argv[::optind - 1], ::optopt));
    }
  }
  if (help) {
    line.action = CommandLine::Action::kHelp;
    return line;
  }
  if (version) {
    line.action = CommandLine::Action::kVersion;
    return line;
  }
  for (int i = ::optind; i < static_cast<int>(storage.size()); ++i)
    line.files.emplace_back(argv[i]);
  const bool from_stdin =
      std::find(line.files.begin(), line.files.end(), kStandardInput) != line.files.end();
  if (line.files.empty()) return UsageError("missing FILE");
  if (from_stdin && line.files.size() > 1) {
    return UsageError("FILE '-' (standard input) must be the only FILE");
  }
  if (options.stdin_filename && !from_stdin) {
    return UsageError("option '--stdin-filename' needs FILE '-' (standard input)");
  }
  return line;
}

const char* HelpText() {
  return R"(Usage: quorvel-sort [--check] [--diff] [--keep-line-ends] [--no-backup]
                    [--natural] [--form-file] [--class NAME]...
                    [--no-config] [--exclude GLOB]... FILE...
       quorvel-sort [OPTION]... [--stdin-filename NAME] -
       quorvel-sort --help | --version

Sort the component declaration lines of Delphi form units without regard to
case. Each unit is written back in place after its backup (the unit's name with
the last three characters replaced by BAK). A FILE that is a directory is
searched for .pas, .pp and .dpr units. FILE - reads one unit from standard
input and writes it, sorted, to standard output.

  --check              write nothing; name each unit whose block is not in
                       order, and exit with 1 if there is one
  --diff               write nothing; print a unified diff of what sorting
                       would change (with --check, also exit with 1)
  --keep-line-ends     keep each line's own line end and every byte outside the
                       moved lines, instead of writing CR LF throughout
  --no-backup          write no backup, and leave a unit that sorting would
                       not change untouched
  --natural            compare runs of digits by their value (Button2 before
                       Button10)
  --form-file          sort the class that the form file beside the unit
                       (.dfm, .lfm, .fmx, .xfm) names
  --class NAME         sort the first class derived from NAME (may be given
                       more than once)
  --no-natural, --no-form-file
                       turn off what a project file turned on
  --no-config          read no project file (quorvel.toml)
  --exclude GLOB       leave out what a directory holds whose name or path
                       matches GLOB (may be given more than once)
  --stdin-filename NAME
                       the name standard input goes by in messages and diffs
  -h, --help           print this help and exit
      --version        print the version and exit

Exit status: 0 all is well; 1 --check found a unit out of order; 2 an error.
)";
}

}  // namespace quorvel
