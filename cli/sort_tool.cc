// quorvel-sort's run over its files: options, walks, each unit sorted,
// checked or diffed, the messages and the summary.
#include "cli/sort_tool.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "cli/backup_ledger.h"
#include "cli/line_copies.h"
#include "cli/messages.h"
#include "cli/process_user.h"
#include "cli/quoted_name.h"
#include "cli/summary.h"
#include "cli/unified_diff.h"
#include "cli/unit_finder.h"
#include "cli/work_queue.h"
#include "env/descriptor.h"
#include "env/error.h"
#include "env/parallel.h"
#include "env/path_components.h"
#include "env/read_buffer.h"
#include "env/sink_file.h"
#include "env/utf8_path.h"
#include "env/writing_threads.h"
#include "pascal/ascii_text.h"
#include "sort/backup_name.h"
#include "sort/sort_run.h"

namespace quorvel {
namespace {

// The name standard input goes by when --stdin-filename gives none.
constexpr const char* kStandardInputName = "<stdin>";

// Reads the file `fd` to its end into *contents. False, with errno telling
// why, when a read fails.
bool ReadAll(int fd, std::string* contents) {
  // A regular file's size, taken at once, spares the string growing: it is
  // read straight into the string, with a byte more to meet its end.
  struct stat info {};
  size_t expected = 0;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    expected = contents->size() + static_cast<size_t>(info.st_size);
  }
  size_t used = contents->size();
  for (;;) {
    const size_t room = expected >= used ? expected - used + 1 : size_t{1} << 16;
    ResizeForRead(contents, used + room);
    // At most 1 GiB a read: the C runtime of Windows counts in an unsigned int.
    const auto most = static_cast<unsigned>(std::min(room, size_t{1} << 30));
    const auto n = RetryInterrupted([&] { return ::read(fd, contents->data() + used, most); });
    if (n > 0) used += static_cast<size_t>(n);
    if (n <= 0) {
      const int error = errno;
      contents->resize(used);
      errno = error;
      return n == 0;
    }
  }
}

// The message for what stopped a unit's run: its text, and the system's
// reason where there is one.
std::string Describe(const std::exception& e) {
  if (const auto* error = dynamic_cast<const Error*>(&e); error && error->reason()) {
    return e.what() + (": " + error->reason()->text);
  }
  return e.what();
}

// Units checked or diffed at the same time, at most: their reports wait in
// memory until the first of them is printed.
constexpr size_t kUnitsAtOnce = 256;

// Where `message` names `name`: an occurrence after a blank or at the start,
// and before a blank, ':', ',', '.' or the end. npos when it names it nowhere.
size_t FindName(const std::string& message, const std::string& name, size_t from = 0) {
  if (name.empty()) return std::string::npos;
  for (size_t at = message.find(name, from); at != std::string::npos;
       at = message.find(name, at + 1)) {
    const size_t end = at + name.size();
    if ((at == 0 || message[at - 1] == ' ') &&
        (end == message.size() ||
         std::string_view(" :,.").find(message[end]) != std::string::npos)) {
      return at;
    }
  }
  return std::string::npos;
}

// `message` with each mention of the unit `name` quoted (QuotedName); none
// when it names no unit.
std::string WithQuotedName(std::string message, const std::string& name) {
  const std::string quoted = QuotedName(name);
  if (quoted == name) return message;
  for (size_t at = FindName(message, name); at != std::string::npos;
       at = FindName(message, name, at + quoted.size())) {
    message.replace(at, name.size(), quoted);
  }
  return message;
}

// The line that reports what stopped the unit `name`, which it names,
// quoted (QuotedName): the core's message with the system's reason, or
// "NAME: MESSAGE" where the message names no unit (a write error); running
// out of memory anywhere in its turn as the core says it. A refused block's
// message already starts with the unit and the line, as a compiler's would.
std::string FailureLine(const std::exception& e, const std::string& name) {
  std::string message =
      dynamic_cast<const std::bad_alloc*>(&e) ? Describe(OutOfMemory(name)) : Describe(e);
  if (FindName(message, name) == std::string::npos) {
    message = QuotedName(name) + ": " + message;
  } else {
    message = WithQuotedName(std::move(message), name);
  }
  if (dynamic_cast<const BlockRefused*>(&e)) return WithoutControls(message) + ".\n";
  return ErrorLine(message);
}

// `text` as a property (escaped) or the message (data) of a GitHub Actions
// workflow command.
std::string GithubData(const std::string& text) {
  std::string out;
  for (char c : text) {
    out += c == '%' ? "%25" : c == '\r' ? "%0D" : c == '\n' ? "%0A" : std::string(1, c);
  }
  return WithoutControls(out);
}
std::string GithubProperty(const std::string& text) {
  std::string out;
  for (char c : GithubData(text)) out += c == ':' ? "%3A" : c == ',' ? "%2C" : std::string(1, c);
  return out;
}

// The first line, counting from 1, that sorting gives other text: the first
// line of the diff's first change; none when the order stays.
std::optional<size_t> FirstLineOutOfOrder(const SortRun& run) {
  const std::optional<size_t> moved = run.FirstMovedLine();
  if (!moved) return std::nullopt;
  return *moved + 1;
}

// Where a piece of a unit's report goes.
enum class Stream {
  kOut,   // standard output
  kErr,   // standard error
  kOnce,  // standard error, unless the same text went there before in this run
};

// A walk's folder of units, opened once for all of them (see
// NewWalkedUnitEnv), and its entries as the walk listed them.
struct WalkedFolder {
  Status opened;
  std::unique_ptr<Env> env;  // null: Env::Default()
  std::shared_ptr<const std::vector<DirectoryEntry>> entries;
};

// A unit to handle: its name and, for a walk's unit, the folder the walk
// found it in.
struct Unit {
  std::string name;
  std::shared_ptr<const WalkedFolder> folder;
};

// One unit's turn: what it prints, in order, and what became of it.
struct Turn {
  Unit unit;
  std::optional<SortOptions> options;  // none when they could not be worked out
  std::vector<std::pair<Stream, std::string>> printed;
  Outcome outcome = Outcome::kFailed;
  bool to_write = false;  // a look found that the unit is to be written
  size_t ticket = 0;      // its job's, once it is started ahead (SortTool::StartAhead)

  void Print(Stream stream, std::string text) {
    if (!text.empty()) printed.emplace_back(stream, std::move(text));
  }
  void Fail(const std::string& message, Stream stream = Stream::kErr) {
    Print(stream, ErrorLine(message));
    outcome = Outcome::kFailed;
  }
  void Fail(const std::exception& e) {
    Print(Stream::kErr, FailureLine(e, unit.name));
    outcome = Outcome::kFailed;
  }
};

// `path` without the "./" a walk of "." puts before it.
std::string WithoutDotSlash(std::string path) {
  while (path.starts_with("./") && path.size() > 2) path.erase(0, 2);
  return path;
}

// `name` as a GitHub annotation names its file: folders split by '/', which
// GitHub matches against the pull request's files, and no leading "./".
std::string GithubPath(std::string name) {
  if (kNativePathStyle == PathStyle::kWindows) std::replace(name.begin(), name.end(), '\\', '/');
  return WithoutDotSlash(std::move(name));
}

// One unit's work, as the options say.
class UnitWork {
 public:
  UnitWork(const ToolOptions& tool, BackupLedger& ledger) : tool_(tool), ledger_(ledger) {}

  // Handles `unit` with `options`, printing its report to `out`; a unit to
  // be written whose Look() said it must be is `looked` at no more.
  Outcome Run(const Unit& unit, SortOptions options, std::ostream& out, bool looked = false) const {
    InFolder(unit, &options);
    const std::string& file = unit.name;
    const bool writes = !tool_.check && !tool_.diff;
    std::optional<BackupLedger::Pending> backup;
    if (writes && options.backup) {
      const std::lock_guard<std::mutex> lock(ledger_mutex_);
      backup = ledger_.Check(file);
    }
    if (!writes) return CheckOrDiff(SortRun(file, options), file, out);
    if (!looked) {
      if (const std::optional<Outcome> outcome = LookedAt(unit, options, out)) return *outcome;
    }
    WritingRun run(file, options);
    if (!run.HasBlock()) {
      Say(out, UnitLine(QuotedName(file), kNoBlockReport), Verbosity::kVerbose);
      return Outcome::kNoBlock;
    }
    if (!tool_.like_window && !run.ChangesText()) {
      Say(out, UnitLine(QuotedName(file), kAlreadySortedReport), Verbosity::kVerbose);
      return Outcome::kUnchanged;
    }
    const bool changes_order = run.ChangesOrder();
    if (backup) {
      try {
        std::move(run).Write();
      } catch (...) {
        Written(std::move(*backup));
        throw;
      }
      Written(std::move(*backup));
    } else {
      std::move(run).Write();
    }
    Say(out, UnitLine(QuotedName(file), changes_order ? kSortedReport : kRewrittenReport),
        Verbosity::kNormal);
    return changes_order ? Outcome::kChanged : Outcome::kRewritten;
  }

  // Looks at `unit`, to be written, with a plain read: what becomes of it,
  // its report printed to `out`, when it will not be written (no block, or
  // already in order); none when Run() must write it. Most units are not
  // written, and a look takes no hold, folder turn nor backup, so looks may
  // run on several threads at once. A unit to be written is read again
  // under the hold, and that read is the one sorted and compared when it is
  // replaced.
  std::optional<Outcome> Look(const Unit& unit, SortOptions options, std::ostream& out) const {
    InFolder(unit, &options);
    return LookedAt(unit, options, out);
  }

  // Handles the unit in `in`, named `name`, writing it as sorted to `out`.
  Outcome RunOnStandardInput(const SortOptions& options, const std::string& name, int in,
                             std::ostream& out) const {
    std::string contents;
    if (!ReadAll(in, &contents)) throw CannotReadStandardInput(errno);
    SortRun run(std::move(contents), name, options);
    if (tool_.check || tool_.diff) return CheckOrDiff(run, name, out);
    SinkFile file([&out](std::string_view bytes) {
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    });
    (void)run.WriteNewText(file);
    if (!run.HasBlock()) return Outcome::kNoBlock;
    if (run.ChangesOrder()) return Outcome::kChanged;
    return run.ChangesText() ? Outcome::kRewritten : Outcome::kUnchanged;
  }

 private:
  // Notes the backup of `pending` in the ledger, as BackupLedger::Written.
  void Written(BackupLedger::Pending pending) const {
    const std::lock_guard<std::mutex> lock(ledger_mutex_);
    ledger_.Written(std::move(pending));
  }

  // Sets `options` for the folder the walk found `unit` in. Throws
  // CannotOpenFile when that folder could not be opened.
  static void InFolder(const Unit& unit, SortOptions* options) {
    if (!unit.folder) return;
    if (!unit.folder->opened.ok()) throw CannotOpenFile(unit.name, unit.folder->opened.reason());
    if (unit.folder->env) options->env = unit.folder->env.get();
    options->folder_entries = unit.folder->entries;
  }

  // Look(), `options` set for the unit's folder.
  std::optional<Outcome> LookedAt(const Unit& unit, const SortOptions& options,
                                  std::ostream& out) const {
    const SortRun look(unit.name, options);
    if (!look.HasBlock()) {
      Say(out, UnitLine(QuotedName(unit.name), kNoBlockReport), Verbosity::kVerbose);
      return Outcome::kNoBlock;
    }
    if (!tool_.like_window && !look.ChangesText()) {
      Say(out, UnitLine(QuotedName(unit.name), kAlreadySortedReport), Verbosity::kVerbose);
      return Outcome::kUnchanged;
    }
    return std::nullopt;
  }

  // The line that names `name` out of order from line `line` on.
  std::string NotInOrder(const std::string& name, size_t line) const {
    const std::string number = std::to_string(line);
    switch (tool_.format) {
      case CheckFormat::kGithub:
        return "::error file=" + GithubProperty(GithubPath(name)) + ",line=" + number +
               ",title=quorvel-sort::" + GithubData(std::string(kNotInOrderReport)) + "\n";
      case CheckFormat::kGcc:
        return UnitLine(QuotedName(name) + ":" + number,
                        "error: " + std::string(kNotInOrderReport));
      case CheckFormat::kText:
        break;
    }
    return UnitLine(QuotedName(name) + ":" + number, kNotInOrderReport);
  }

  // Prints `text` when the verbosity asks for as much as `level`.
  void Say(std::ostream& out, const std::string& text, Verbosity level) const {
    if (tool_.verbosity >= level) out << text;
  }

  // The check or the diff of a unit: the diff when asked for, otherwise
  // "NAME:LINE: not in order" for a unit out of order, in the format asked for.
  Outcome CheckOrDiff(const SortRun& run, const std::string& name, std::ostream& out) const {
    if (!run.HasBlock()) {
      if (!tool_.diff) Say(out, UnitLine(QuotedName(name), kNoBlockReport), Verbosity::kVerbose);
      return Outcome::kNoBlock;
    }
    const bool changed = tool_.check ? run.ChangesOrder() : run.ChangesText();
    if (tool_.diff) {
      const std::vector<uint32_t> copies = LineCopies(run);
      DiffStyle style;
      style.context = tool_.context;
      style.color = tool_.color;
      // Without "./": git apply refuses such a name, patch takes both.
      WriteUnifiedDiff(out, WithoutDotSlash(name), run.Source(), run.NewText(), &copies, style);
    } else if (!changed) {
      Say(out, UnitLine(QuotedName(name), kInOrderReport), Verbosity::kVerbose);
    } else {
      Say(out, NotInOrder(name, FirstLineOutOfOrder(run).value_or(1)), Verbosity::kNormal);
    }
    return changed ? Outcome::kChanged : Outcome::kUnchanged;
  }

  const ToolOptions& tool_;
  BackupLedger& ledger_;
  mutable std::mutex ledger_mutex_;  // units are written on several threads
};

// One run of the tool over its files, in named steps: each file is a unit
// from standard input, a directory to walk, or a unit named; each unit has
// its options resolved, then its turn; the summary ends the run.
class SortTool {
 public:
  SortTool(const ToolOptions& tool, int in, std::ostream& out, std::ostream& err)
      : tool_(tool),
        in_(in),
        out_(out),
        err_(err),
        quiet_(tool.verbosity == Verbosity::kQuiet),
        projects_(*Env::Default(), ProcessUser(),
                  [this](const std::string& warning) { Once(ErrorLine(Warning(warning)), true); }),
        ledger_(*Env::Default()),
        work_(tool, ledger_),
        // A check or a diff writes nothing, so units are read, sorted and
        // compared on several threads as they are found, while the walk
        // goes on (StartAhead); each prints what it found in the units'
        // order, as one at a time would, kUnitsAtOnce at a time
        // (PassTurns). A sort looks at a walk's units as
        // many at a time (see UnitWork::Look), then writes those it must,
        // folders on several threads at once (WriteTurns), while the walk
        // goes on to the next ones; a unit named waits for those before it.
        at_once_(kUnitsAtOnce) {}
  ~SortTool() {
    ahead_.reset();
    if (writer_.joinable()) writer_.join();
  }
  SortTool(const SortTool&) = delete;
  SortTool& operator=(const SortTool&) = delete;

  // Handles each of `files` in turn, then prints the summary. Returns the
  // exit status.
  int Run(const std::vector<std::string>& files) {
    for (const std::string& file : files) {
      if (file == kStandardInput) {
        RunStandardInput();
      } else if (Env::Default()->IsDirectory(file)) {
        Walk(file);
      } else if (ForceExcluded(file)) {
        if (tool_.verbosity == Verbosity::kVerbose) {
          TakeTurns();  // the units named before it first
          Say(UnitLine(QuotedName(file), kExcludedReport), Verbosity::kVerbose);
        }
      } else {
        // Named, and reported, as the system resolves the name.
        Add({ResolvedName(file), nullptr});
      }
    }
    TakeTurns();
    Summarize();
    return status_;
  }

 private:
  // Resolving the options.

  // How to sort `file`: the command line's choices, then its project file's.
  // --like-window reads no project file.
  SortOptions OptionsFor(const std::string& file) {
    const bool project = tool_.project_files && !tool_.like_window;
    return ResolveOptions(tool_.choices, project ? projects_.For(file) : SortChoices{},
                          tool_.like_window);
  }

  // Walking.

  // Adds the units below `directory`, reporting a folder it cannot read in
  // its place among the units' reports; warns when it finds no unit at all
  // in folders it could all read.
  void Walk(const std::string& directory) {
    std::shared_ptr<WalkedFolder> walked;
    size_t units = 0;
    bool unreadable = false;
    WalkUnits(
        *Env::Default(), directory,
        [this](const std::string& below, const std::string& path) { return Excluded(below, path); },
        [&](const WalkedUnit& unit) {
          // Each folder is opened once, for its first unit; the units
          // waiting for their turn hold it open.
          if (!walked || walked->entries != unit.folder_entries) {
            walked = std::make_shared<WalkedFolder>();
            // The folder the walk holds, else opened again from `directory`.
            walked->opened = unit.folder->NewUnitEnv(unit.path, &walked->env);
            if (walked->opened.ok() && !walked->env) {
              walked->opened = NewWalkedUnitEnv(directory, unit.below, unit.path, &walked->env);
            }
            walked->entries = unit.folder_entries;
          }
          Add({unit.path, walked});
          ++units;
        },
        [&](const std::string& folder, const std::string& reason) {
          TakeTurns();
          Report(CannotReadDirectory(QuotedName(folder), reason));
          unreadable = true;
        },
        kNativePathStyle,
        [this](const std::string& folder, const std::vector<DirectoryEntry>& entries, bool below) {
          // What the listing shows, the project files' search need not ask.
          if (tool_.project_files && !tool_.like_window) projects_.Listed(folder, entries, below);
        },
        parallel::HasThreads());
    if (units == 0 && !unreadable) {
      TakeTurns();
      Warn(NoUnitInDirectory(QuotedName(directory)));
    }
    // Units written at once are one walk's: another may reach the same ones.
    if (Writes()) TakeTurns();
  }

  // True when the units are sorted in place, not checked or diffed.
  bool Writes() const { return !tool_.check && !tool_.diff; }

  // True when a walk leaves out the entry `below` (printed `path`): by the
  // command line's globs, or those of the project file over it.
  bool Excluded(const std::string& below, const std::string& path) {
    const auto name = [&] { return below.substr(LastComponentStart(below)); };
    if (!tool_.excludes.empty()) {
      const std::string leaf = name();
      const std::string printed = WithoutDotSlash(path);
      for (const std::string& written : tool_.excludes) {
        const std::string glob = ExcludeGlob(written);
        if (GlobMatches(glob, leaf) || GlobMatches(glob, below) || GlobMatches(glob, printed)) {
          return true;
        }
      }
    }
    if (!tool_.project_files || tool_.like_window) return false;
    SortChoices project;
    try {
      project = projects_.For(path);
    } catch (const Error&) {
      return false;  // said when its units are handled
    }
    if (project.excludes.empty()) return false;
    // Relative to the project file's folder as its search found it: through
    // the links in the entry's folder.
    const std::string relative =
        GenericUtf8FromPath(PathFromUtf8(projects_.RealName(path))
                                .lexically_normal()
                                .lexically_relative(PathFromUtf8(project.folder)));
    return std::any_of(project.excludes.begin(), project.excludes.end(), [&](const auto& written) {
      const std::string glob = ExcludeGlob(written);
      return GlobMatches(glob, name()) || GlobMatches(glob, relative);
    });
  }

  // True when --force-exclude leaves out the FILE `file` named: it, or a
  // folder its path names, is one a walk from "." would leave out.
  bool ForceExcluded(const std::string& file) {
    if (!tool_.force_exclude) return false;
    const std::string path = WithoutDotSlash(file);
    for (size_t end = 0; end != std::string::npos;) {
      end = path.find_first_of(kNativePathStyle == PathStyle::kWindows ? "/\\" : "/", end + 1);
      const std::string prefix = path.substr(0, end);
      const std::string last = prefix.substr(LastComponentStart(prefix));
      if (last.empty() || last == "." || last == "..") continue;
      if (Excluded(prefix, prefix)) return true;
    }
    return false;
  }

  // Running the units.

  // Gives `unit` its turn, with the next units when they run at once.
  void Add(Unit unit) {
    Turn& turn = turns_.emplace_back();
    turn.unit = std::move(unit);
    try {
      turn.options = OptionsFor(turn.unit.name);
    } catch (const std::exception& e) {
      // A bad project file is said once, however many units it governs.
      turn.Fail(Describe(e), Stream::kOnce);
    }
    if (ahead_) {
      StartAhead(turn);
    } else if (!Writes() && turns_.size() > 1) {
      // One unit alone is run as its report is made (TakeTurns).
      ahead_.emplace();
      for (Turn& waiting : turns_) StartAhead(waiting);
    }
    // A unit named to be written waits for no other: it may be another's
    // backup, written by this run.
    if (turns_.size() - passed_ < at_once_ && !(Writes() && !turn.unit.folder)) return;
    if (Writes() && !turn.unit.folder) {
      TakeTurns();
    } else {
      PassTurns();
    }
  }

  // Runs `turn` on the pool, checked or diffed, while the walk goes on.
  void StartAhead(Turn& turn) {
    turn.ticket = ahead_->Add([this, &turn] { Take(turn); });
  }

  // Prints what the units PassTurns passed before found, once they are
  // done, and passes those after them, which run meanwhile: a check's or a
  // diff's started already, a sort's (a walk's) looked at and written on a
  // thread of its own, while an interruption waits (WritingThreads).
  void PassTurns() {
    FinishRunning();
    passed_ = turns_.size();
    if (!Writes()) return;
    std::vector<Turn*> batch;
    for (Turn& turn : turns_) batch.push_back(&turn);
    // Before the thread starts, which then has the interruptions blocked.
    writing_.emplace();
    writer_ = std::thread([this, batch = std::move(batch)] {
      try {
        LookAndWrite(batch);
      } catch (...) {
        writer_failure_ = std::current_exception();
      }
    });
  }

  // Prints what the units PassTurns passed found, once each is done. An
  // interruption held back while they were written comes once they are
  // named, so that every unit written is.
  void FinishRunning() {
    if (writer_.joinable()) {
      writer_.join();
      if (writer_failure_) {
        writing_.reset();
        std::rethrow_exception(std::exchange(writer_failure_, nullptr));
      }
      // Their names go out as without it: a broken pipe ends the process.
      writing_->LetBrokenPipesThrough();
    }
    for (; passed_ > 0; --passed_) {
      if (ahead_) ahead_->WaitFor(turns_.front().ticket);
      PrintTurns(turns_, 1);
      turns_.pop_front();
    }
    writing_.reset();
  }

  // Runs the units waiting for their turn and prints what each found.
  void TakeTurns() {
    FinishRunning();
    if (ahead_) {
      // Started already, as each was found.
      passed_ = turns_.size();
      FinishRunning();
      return;
    }
    if (turns_.size() == 1 && turns_[0].options) {
      // One unit: its report goes out as it is made, not kept first.
      Turn& turn = turns_[0];
      Count(turn.unit.name, [&] {
        SortOptions options = *turn.options;
        options.warn = [this, &turn](const std::string& warning) {
          Warn(WithQuotedName(warning, turn.unit.name));
        };
        return work_.Run(turn.unit, options, out_);
      });
      turns_.clear();
      return;
    }
    if (Writes()) {
      std::vector<Turn*> batch;
      for (Turn& turn : turns_) batch.push_back(&turn);
      // An interruption while they are written comes once they are named.
      WritingThreads writing;
      LookAndWrite(batch);
      writing.LetBrokenPipesThrough();
      PrintTurns(turns_);
    } else {
      RunTurns(turns_);
      PrintTurns(turns_);
    }
    turns_.clear();
  }

  // Looks at the walk's units of `turns` on several threads, then writes
  // those it must and runs a unit named, each after the units before it
  // (WriteTurns).
  void LookAndWrite(const std::vector<Turn*>& turns) const {
    parallel::RunEach(turns.size(), [&](size_t k) {
      if (turns[k]->unit.folder) LookAt(*turns[k]);
    });
    WriteTurns(turns);
  }

  // Writes the units of `turns` that a look found to be written, and runs a
  // unit named, each after the units before it. A walk's units are written
  // on several threads at once (the threads share a folder's turn, see
  // Env::ReadAndHold), but those of one folder whose backups' names could
  // be one file's (BackupKey) one after another, in order, so that the
  // ledger sees them in order. Where a backup's name is a link, or a unit
  // has other links, a backup could be another folder's: those units are
  // written one at a time.
  void WriteTurns(const std::vector<Turn*>& turns) const {
    for (size_t begin = 0; begin < turns.size();) {
      if (!turns[begin]->unit.folder) {
        Take(*turns[begin++]);
        continue;
      }
      size_t end = begin;
      std::vector<std::vector<Turn*>> chains;
      std::map<std::pair<const void*, std::string>, size_t> chain_of;
      bool alone = false;
      for (; end < turns.size() && turns[end]->unit.folder; ++end) {
        Turn& turn = *turns[end];
        if (!turn.to_write) continue;
        alone = alone || MayShareABackup(turn);
        const bool backup = turn.options && turn.options->backup;
        const auto [at, added] = chain_of.try_emplace(
            {turn.unit.folder->entries.get(), backup ? BackupKey(turn.unit.name) : turn.unit.name},
            chains.size());
        if (added) chains.emplace_back();
        chains[at->second].push_back(&turn);
      }
      if (alone) {
        for (size_t k = begin; k < end; ++k) {
          if (turns[k]->to_write) Take(*turns[k], true);
        }
      } else if (!chains.empty()) {
        const WritingThreads writing;
        parallel::RunEach(chains.size(), [&](size_t c) {
          for (Turn* turn : chains[c]) Take(*turn, true);
        });
      }
      begin = end;
    }
  }

  // The name of `unit`'s backup as a folder that ignores letter case might
  // take it: ASCII letters in lower case, and bytes beyond ASCII left out,
  // so that any two names one file could have give one key.
  static std::string BackupKey(const std::string& unit) {
    std::string key;
    for (const char c : BackupName(unit)) {
      if (static_cast<unsigned char>(c) < 0x80) key += AsciiLower(c);
    }
    return key;
  }

  // True when the unit of `turn`, to be written with a backup, has other
  // links, or its backup's name is a link: its backup could be one that a
  // unit of another folder writes.
  static bool MayShareABackup(const Turn& turn) {
    if (!turn.options || !turn.options->backup) return false;
    Env& env = turn.unit.folder->env ? *turn.unit.folder->env : *Env::Default();
    const std::optional<FileInfo> unit = env.Stat(turn.unit.name, Links::kNoFollow);
    const std::optional<FileInfo> backup = env.Stat(BackupName(turn.unit.name), Links::kNoFollow);
    return (unit && unit->links > 1) || (backup && (backup->symlink || backup->links > 1));
  }

  // Takes each of `turns` on several threads.
  void RunTurns(std::deque<Turn>& turns) const {
    parallel::RunEach(turns.size(), [&](size_t k) { Take(turns[k]); });
  }

  // Prints what each of `turns` found, in order, or of its first `count`.
  void PrintTurns(std::deque<Turn>& turns, size_t count = SIZE_MAX) {
    count = std::min(count, turns.size());
    for (size_t k = 0; k < count; ++k) {
      Turn& turn = turns[k];
      Count(turn.unit.name, [&] {
        Print(turn);
        return turn.outcome;
      });
    }
  }

  // Runs step(options, text) for the unit of `turn` with the turn's options,
  // keeping its warnings and what it prints in the turn, and a failure as
  // the turn's. Touches nothing else, so turns may run on several threads.
  template <typename Step>
  void InTurn(Turn& turn, const Step& step) const {
    if (!turn.options) return;
    std::ostringstream text;
    SortOptions options = *turn.options;
    options.warn = [&turn, &text, quiet = quiet_](const std::string& warning) {
      turn.Print(Stream::kOut, text.str());
      text.str("");
      if (!quiet) {
        turn.Print(Stream::kOnce, ErrorLine(Warning(WithQuotedName(warning, turn.unit.name))));
      }
    };
    try {
      step(options, text);
      turn.Print(Stream::kOut, text.str());
    } catch (const std::exception& e) {
      turn.Print(Stream::kOut, text.str());
      turn.Fail(e);
    }
  }

  // Looks at the unit of `turn`, to be written (see UnitWork::Look), and
  // marks it to_write when it must be; as InTurn.
  void LookAt(Turn& turn) const {
    InTurn(turn, [&](const SortOptions& options, std::ostringstream& text) {
      if (const std::optional<Outcome> outcome = work_.Look(turn.unit, options, text)) {
        turn.outcome = *outcome;
      } else {
        turn.to_write = true;
      }
    });
  }

  // Runs the unit of `turn`; `looked` as UnitWork::Run says; as InTurn.
  void Take(Turn& turn, bool looked = false) const {
    InTurn(turn, [&](const SortOptions& options, std::ostringstream& text) {
      turn.outcome = work_.Run(turn.unit, options, text, looked);
    });
  }

  // Sorts, checks or diffs the unit on standard input. One that
  // --force-exclude leaves out passes through unchanged, and is not checked.
  void RunStandardInput() {
    const std::string name = tool_.stdin_filename.value_or(kStandardInputName);
    if (tool_.stdin_filename && ForceExcluded(name)) {
      if (!tool_.check && !tool_.diff) CopyStandardInput(name);
      return;
    }
    Count(name, [&] {
      SortOptions options = OptionsFor(name);
      options.warn = [this, &name](const std::string& warning) {
        Warn(WithQuotedName(warning, name));
      };
      return work_.RunOnStandardInput(options, name, in_, out_);
    });
  }

  // Copies standard input, named `name`, to standard output as it is.
  void CopyStandardInput(const std::string& name) {
    Count(name, [&] {
      std::string contents;
      if (!ReadAll(in_, &contents)) throw CannotReadStandardInput(errno);
      out_ << contents;
      return Outcome::kUnchanged;
    });
  }

  // Runs `one` for the unit `name`, counting what became of it and
  // reporting what stops it; the next unit still gets its turn.
  template <typename One>
  void Count(const std::string& name, const One& one) {
    Outcome outcome = Outcome::kFailed;
    try {
      outcome = one();
    } catch (const std::exception& e) {
      // The run's own errors, and anything else that stops it, such as
      // running out of memory outside the core (composing a diff).
      out_.flush();
      err_ << FailureLine(e, name);
      status_ = kExitError;
    }
    tally_.Count(outcome);
    if (outcome == Outcome::kFailed) status_ = kExitError;
    if (tool_.check && outcome == Outcome::kChanged) status_ = std::max(status_, kExitNotSorted);
    // Each unit's report leaves at once, so that a failing output is found
    // (and said) while the units go on. A report too large for the buffer
    // failed while it was printed, and errno still tells why.
    if (output_failed_) return;
    if (out_) {
      errno = 0;
      out_.flush();
    }
    if (!out_) {
      Report(CannotWriteStandardOutput(errno));
      output_failed_ = true;
    }
  }

  // Reporting.

  // Prints `text` on standard output when the verbosity asks for as much as `level`.
  void Say(const std::string& text, Verbosity level) {
    if (tool_.verbosity >= level) out_ << text;
  }

  // Prints what `turn` kept.
  void Print(const Turn& turn) {
    for (const auto& [stream, text] : turn.printed) {
      if (stream == Stream::kOut) {
        out_ << text;
      } else if (stream == Stream::kOnce) {
        Once(text, IsWarningLine(text));
      } else {
        out_.flush();
        err_ << text;
      }
    }
  }

  // Reports the error `message`, which fails the run.
  void Report(const std::string& message) {
    out_.flush();
    err_ << ErrorLine(message);
    status_ = kExitError;
  }

  // Prints a warning of the unit running now, once a run, unless quiet.
  void Warn(const std::string& warning) {
    if (!quiet_) Once(ErrorLine(Warning(warning)), true);
  }

  // Prints a warning, or an error of a project file, once a run.
  void Once(const std::string& line, bool is_warning) {
    if ((is_warning && quiet_) || !said_once_.insert(line).second) return;
    out_.flush();
    err_ << line;
  }

  // Ends the run with the summary, when more than one unit was looked at.
  void Summarize() {
    if (tally_.Units() > 1 && !quiet_ && tool_.summary) {
      out_.flush();
      err_ << tally_.Summary(tool_.check  ? RunMode::kCheck
                             : tool_.diff ? RunMode::kDiff
                                          : RunMode::kSort);
    }
  }

  const ToolOptions& tool_;
  const int in_;
  std::ostream& out_;
  std::ostream& err_;
  const bool quiet_;
  ProjectFiles projects_;
  BackupLedger ledger_;
  const UnitWork work_;
  const size_t at_once_;  // units taken at once
  // The units waiting for their turn, or to print what they found: the
  // first `passed_` passed by PassTurns. Their places stay put as units
  // are added, for the pool's threads running them.
  std::deque<Turn> turns_;
  size_t passed_ = 0;
  std::optional<WorkQueue> ahead_;         // runs a check's or a diff's units as they are found
  std::thread writer_;                     // looks at and writes a sort's units passed
  std::optional<WritingThreads> writing_;  // while it runs
  std::exception_ptr writer_failure_;      // what it threw
  std::set<std::string> said_once_;
  Tally tally_;
  int status_ = kExitOk;
  bool output_failed_ = false;  // standard output failed, and that was said
};

}  // namespace

int RunSortTool(const ToolOptions& tool, const std::vector<std::string>& files, int in,
                std::ostream& out, std::ostream& err) {
  return SortTool(tool, in, out, err).Run(files);
}

}  // namespace quorvel
