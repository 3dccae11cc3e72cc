#pragma once

// The texts quorvel-sort prints of its own, beside the core's (env/error.h)
// and the option table's (--help, the completions, what an option's value
// must be). NAME is a name as printed (QuotedName) unless said otherwise.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "env/error.h"

namespace quorvel {

// The line that reports `message` on standard error, its control
// characters escaped: "quorvel-sort: MESSAGE.\n".
std::string ErrorLine(std::string_view message);
// "warning: TEXT", for ErrorLine.
std::string Warning(std::string_view text);
// True when `line` is an ErrorLine of a Warning.
bool IsWarningLine(std::string_view line);

// What became of a unit, said after its name: "NAME: REPORT\n".
inline constexpr std::string_view kNoBlockReport = "no declaration block";
inline constexpr std::string_view kAlreadySortedReport = "already sorted";
inline constexpr std::string_view kSortedReport = "sorted";
inline constexpr std::string_view kRewrittenReport = "already sorted, rewritten";
inline constexpr std::string_view kInOrderReport = "in order";
inline constexpr std::string_view kExcludedReport = "excluded";
std::string UnitLine(std::string_view name, std::string_view report);

// A unit out of order, said after "NAME:LINE: " (and gcc's "error: ").
inline constexpr std::string_view kNotInOrderReport = "not in order";

// The summary's words for each outcome, in Outcome's order (summary.h), by
// mode; the first counts kSummaryUnit or kSummaryUnits.
using SummaryWords = std::array<const char*, 5>;
inline constexpr SummaryWords kSortSummaryWords = {"sorted", "rewritten", "left as they were",
                                                   "without a declaration block", "failed"};
inline constexpr SummaryWords kCheckSummaryWords = {"not in order", "", "in order",
                                                    "without a declaration block", "failed"};
inline constexpr SummaryWords kDiffSummaryWords = {"would change", "", "would not",
                                                   "without a declaration block", "failed"};
inline constexpr std::string_view kSummaryUnit = "unit";
inline constexpr std::string_view kSummaryUnits = "units";

// Usage errors, said after "quorvel-sort: " and followed by the hint to
// --help: an option given a value it takes none of, one unknown (a short
// one by its letter, a long one as typed), an abbreviation of several
// (`names`, without "--"), two that exclude each other, one without its
// value, with a value not among its blank-separated `words` or refused for
// `why` (the option table's "takes ..."), one needing another or standard
// input; no FILE; "-" beside other FILEs. Options as typed.
std::string OptionTakesNoArgument(std::string_view option);
std::string InvalidOption(char letter);
std::string UnrecognizedOption(std::string_view option);
std::string AmbiguousOption(std::string_view option, const std::vector<std::string>& names);
std::string OptionsExcludeEachOther(std::string_view first, std::string_view second);
std::string OptionNeedsArgument(std::string_view option);
std::string OptionTakesWords(std::string_view option, std::string_view words,
                             std::string_view value);
std::string OptionRefusesValue(std::string_view option, std::string_view why);
std::string OptionNeedsOption(std::string_view option, std::string_view other);
std::string OptionNeedsStandardInput(std::string_view option);
inline constexpr std::string_view kMissingFile = "missing FILE";
inline constexpr std::string_view kStandardInputAlone =
    "FILE '-' (standard input) must be the only FILE";

// Standard input or output failed; `code` is errno (0: no reason known).
Error CannotReadStandardInput(int code);
std::string CannotWriteStandardOutput(int code);
// A walk could not list the folder NAME; `reason` is the system's.
std::string CannotReadDirectory(std::string_view name, std::string_view reason);
// A walk of the folder NAME, named on the command line, found no unit.
std::string NoUnitInDirectory(std::string_view name);

// --backup would overwrite a backup this call wrote: the unit `unit`'s
// backup `backup` holds that of `earlier`, or `unit` is the same file as
// `earlier`, backed up already. Names as the run has them.
Error BackupHoldsAnother(std::string_view unit, std::string_view backup, std::string_view earlier);
Error BackupOfSameFile(std::string_view unit, std::string_view earlier);

// Project files (quorvel.toml), `name` as found: the file is not valid,
// for `detail`; the details; it cannot be read (`reason`, the system's), or
// changed while it was read; it is ignored, as a link or as another user's.
Error InvalidProjectFile(std::string_view name, std::string_view detail);
std::string ParseFailure(std::uint64_t line, std::string_view description);
// The value of `key` is not what it takes (as the option table says).
std::string MustBe(std::string_view key, std::string_view takes);
std::string NotTrueOrFalse(std::string_view key);
std::string UnknownKey(std::string_view key);
Error CannotReadProjectFile(std::string_view name, const std::optional<SystemReason>& reason);
Error ProjectFileChanged(std::string_view name);
std::string LinkedProjectFileIgnored(std::string_view name);
std::string ForeignProjectFileIgnored(std::string_view name, std::uint64_t user);

}  // namespace quorvel
