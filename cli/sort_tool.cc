#include "sort_tool.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <utility>

#include "cli/backup_ledger.h"
#include "cli/line_copies.h"
#include "cli/unified_diff.h"
#include "cli/unit_finder.h"
#include "sort/error.h"
#include "sort/parallel.h"
#include "sort/sort_run.h"

namespace quorvel {
namespace {

// The name standard input goes by when --stdin-filename gives none.
constexpr const char* kStandardInputName = "<stdin>";

// ": REASON" for the system's error number `code`, or nothing for 0.
std::string Reason(int code) { return code == 0 ? "" : std::string(": ") + std::strerror(code); }

// Reads the file `fd` to its end into *contents. False, with errno telling
// why, when a read fails.
bool ReadAll(int fd, std::string* contents) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0 && errno != EINTR) return false;
    if (n > 0) contents->append(buffer, static_cast<size_t>(n));
  }
}

// What the tool reports for a unit after the check or the diff: the diff when
// asked for, otherwise "NAME: not sorted" for a unit out of order.
int CheckOrDiff(const ToolOptions& tool, const SortRun& run, const std::string& name,
                std::ostream& out) {
  const bool changes_order = run.ChangesOrder();
  if (tool.diff) {
    const std::vector<uint32_t> copies = LineCopies(run);
    WriteUnifiedDiff(out, name, run.Source(), run.NewText(), &copies);
  } else if (changes_order) {
    out << name << ": not sorted\n";
  }
  return tool.check && changes_order ? kExitNotSorted : kExitOk;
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

// The line that reports `message` on standard error.
std::string ErrorLine(const std::string& message) { return "quorvel-sort: " + message + ".\n"; }

// One unit's turn: what it prints, in order (true: to standard error), and
// its exit status.
struct Turn {
  std::string unit;
  std::optional<SortOptions> options;  // none when they could not be worked out
  std::vector<std::pair<bool, std::string>> printed;
  int status = kExitOk;

  void Print(bool to_err, std::string text) {
    if (!text.empty()) printed.emplace_back(to_err, std::move(text));
  }
  void Fail(const std::string& message) {
    Print(true, ErrorLine(message));
    status = kExitError;
  }
};

// True when `file` names a directory, through links.
bool IsDirectory(const std::string& file) {
  // From UTF-8: on Windows a narrow path is in the ANSI code page.
  std::error_code error;
  return std::filesystem::is_directory(
      std::filesystem::path(std::u8string(file.begin(), file.end())), error);
}

// Runs the tool on the unit in `in`, writing the unit as sorted to `out`.
int RunOnStandardInput(const ToolOptions& tool, const SortOptions& options, const std::string& name,
                       int in, std::ostream& out) {
  std::string contents;
  if (!ReadAll(in, &contents)) throw Error("Cannot read standard input" + Reason(errno));
  SortRun run(std::move(contents), name, options);
  if (tool.check || tool.diff) return CheckOrDiff(tool, run, name, out);
  out << run.NewText();
  return kExitOk;
}

// Runs the tool on one file and returns its exit status.
int RunOnFile(const ToolOptions& tool, const SortOptions& options, const std::string& file,
              BackupLedger& ledger, std::ostream& out) {
  if (!tool.check && !tool.diff && options.backup) ledger.Check(file);
  SortOptions run_options = options;
  run_options.will_write = !tool.check && !tool.diff;
  SortRun run(file, run_options);
  if (tool.check || tool.diff) return CheckOrDiff(tool, run, file, out);
  if (!run.HasBlock()) {
    out << file << ": no declaration block\n";
    return kExitOk;
  }
  if (tool.no_backup && !run.ChangesText()) {
    out << file << ": already sorted\n";
    return kExitOk;
  }
  const bool changes_order = run.ChangesOrder();
  if (options.backup) {
    ledger.Writing(file);
    try {
      run.Write();
    } catch (...) {
      ledger.Written(file);
      throw;
    }
    ledger.Written(file);
  } else {
    run.Write();
  }
  out << file << (changes_order ? ": sorted\n" : ": already sorted, rewritten\n");
  return kExitOk;
}

}  // namespace

int RunSortTool(const ToolOptions& tool, const std::vector<std::string>& files, int in,
                std::ostream& out, std::ostream& err) {
  ProjectFiles projects(*Env::Default());
  BackupLedger ledger(*Env::Default());
  int status = kExitOk;
  bool output_failed = false;
  auto report = [&](const std::string& message) {
    out.flush();
    err << ErrorLine(message);
    status = kExitError;
  };
  auto warn = [&](const std::string& warning) {
    out.flush();
    err << ErrorLine("warning: " + warning);
  };
  // How to sort `file`: the command line's choices, then its project file's.
  auto options_for = [&](const std::string& file) {
    SortOptions options =
        ResolveOptions(tool.choices, tool.project_files ? projects.For(file) : SortChoices{});
    options.keep_line_ends = tool.keep_line_ends;
    options.backup = !tool.no_backup;
    options.warn = warn;
    return options;
  };
  // Runs `one` for one unit, reporting what stops it; the next unit still
  // gets its turn.
  auto run = [&](const auto& one) {
    try {
      status = std::max(status, one());
    } catch (const std::exception& e) {
      // The run's own errors, and anything else that stops it, such as
      // running out of memory.
      report(Describe(e));
    }
    // Each unit's report leaves at once, so that a failing output is found
    // (and said) while the units go on. A report too large for the buffer
    // failed while it was printed, and errno still tells why.
    if (output_failed) return;
    if (out) {
      errno = 0;
      out.flush();
    }
    if (!out) {
      report("Cannot write to standard output" + Reason(errno));
      output_failed = true;
    }
  };
  // Runs the unit of `turn`, keeping what it prints.
  auto take = [&](Turn& turn) {
    if (!turn.options) return;
    std::ostringstream text;
    auto keep_text = [&] {
      turn.Print(false, text.str());
      text.str("");
    };
    SortOptions options = *turn.options;
    options.warn = [&](const std::string& warning) {
      keep_text();
      turn.Print(true, ErrorLine("warning: " + warning));
    };
    try {
      turn.status = RunOnFile(tool, options, turn.unit, ledger, text);
      keep_text();
    } catch (const std::exception& e) {
      keep_text();
      turn.Fail(Describe(e));
    }
  };
  // A check or a diff writes nothing, so units are read, sorted and compared
  // on several threads, kUnitsAtOnce at a time; each prints what it found
  // in the units' order, as one at a time would. A sort takes one unit at a
  // time, each printed as soon as it is done.
  const bool in_turns = (tool.check || tool.diff) &&
                        std::find(files.begin(), files.end(), kStandardInput) == files.end();
  const size_t at_once = in_turns ? kUnitsAtOnce : 1;
  std::vector<Turn> turns;
  auto take_turns = [&] {
    if (turns.size() == 1 && turns[0].options) {
      // One unit: its report goes out as it is made, not kept first.
      const Turn& turn = turns[0];
      run([&] { return RunOnFile(tool, *turn.options, turn.unit, ledger, out); });
      turns.clear();
      return;
    }
    parallel::RunEach(turns.size(), [&](size_t k) { take(turns[k]); });
    for (const Turn& turn : turns) {
      run([&] {
        for (const auto& [to_err, text] : turn.printed) {
          if (to_err) out.flush();
          (to_err ? err : out) << text;
        }
        return turn.status;
      });
    }
    turns.clear();
  };
  auto on_unit = [&](const std::string& unit) {
    Turn& turn = turns.emplace_back();
    turn.unit = unit;
    try {
      turn.options = options_for(unit);
    } catch (const std::exception& e) {
      turn.Fail(Describe(e));
    }
    if (turns.size() == at_once) take_turns();
  };
  for (const std::string& file : files) {
    if (file == kStandardInput) {
      run([&] {
        const std::string name = tool.stdin_filename.value_or(kStandardInputName);
        return RunOnStandardInput(tool, options_for(name), name, in, out);
      });
    } else if (IsDirectory(file)) {
      const std::vector<std::string> units =
          FindUnits(file, tool.excludes, [&](const std::string& directory, int error) {
            // In its place among the units' reports.
            take_turns();
            report("Cannot read directory " + directory + Reason(error));
          });
      for (const std::string& unit : units) on_unit(unit);
    } else {
      on_unit(file);
    }
  }
  take_turns();
  return status;
}

}  // namespace quorvel
