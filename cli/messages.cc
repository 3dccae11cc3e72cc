// The texts quorvel-sort prints of its own.
#include "cli/messages.h"

#include <algorithm>
#include <cstring>

#include "cli/quoted_name.h"

namespace quorvel {
namespace {

// Builds message strings from their parts and returns them by value; nothing here prints or keeps
// state between calls. Most functions give a bare sentence with no program name, full stop or
// newline; ErrorLine adds those three and escapes control characters, while others wrap the
// sentence in an Error. Warning's prefix goes inside ErrorLine's, and IsWarningLine tests for that
// nesting. Reason, Option and WordList keep the wording of system errors and quoted options
// uniform.
constexpr std::string_view kProgram = "quorvel-sort: ";
// Shared by Warning and IsWarningLine, so that a change of the prefix cannot make the two
// disagree. The trailing blank belongs to it.
constexpr std::string_view kWarning = "warning: ";

// ": REASON" for the system's error number `code`, or nothing for 0.
std::string Reason(int code) { return code == 0 ? "" : std::string(": ") + std::strerror(code); }

// "A, B or C": the blank-separated `words` as a usage error lists them.
std::string WordList(std::string_view words) {
  std::string list;
  // For "auto always never" the words end at 4, 11 and 17 (find's npos cut down to the size), and
  // `at` then becomes 18, which ends the loop: "auto, always or never".
  for (size_t at = 0; at < words.size();) {
    const size_t end = std::min(words.find(' ', at), words.size());
    // A word is the last when it ends where `words` does, so `words` must have single blanks
    // between words and none at its end.
    if (at > 0) list += end == words.size() ? " or " : ", ";
    list += words.substr(at, end - at);
    at = end + 1;
  }
  return list;
}

// "option 'OPTION'", as a usage error names an option.
std::string Option(std::string_view option) { return "option '" + std::string(option) + "'"; }

}  // namespace

std::string OptionTakesNoArgument(std::string_view option) {
  return Option(option) + " doesn't allow an argument";
}

std::string InvalidOption(char letter) {
  // The letter is made a string first: adding a char to a literal would move the pointer instead
  // of appending.
  return "invalid option -- '" + std::string(1, letter) + "'";
}

std::string UnrecognizedOption(std::string_view option) { return "unrecognized " + Option(option); }

std::string AmbiguousOption(std::string_view option, const std::vector<std::string>& names) {
  std::string error = Option(option) + " is ambiguous; possibilities:";
  // Each name brings its own leading blank, and the dashes that `names` leaves out are put back
  // here.
  for (const std::string& name : names) error += " '--" + name + "'";
  return error;
}

std::string OptionsExcludeEachOther(std::string_view first, std::string_view second) {
  return "options '" + std::string(first) + "' and '" + std::string(second) +
         "' exclude each other";
}

std::string OptionNeedsArgument(std::string_view option) {
  return Option(option) + " requires an argument";
}

std::string OptionTakesWords(std::string_view option, std::string_view words,
                             std::string_view value) {
  return Option(option) + " takes " + WordList(words) + ", not '" + std::string(value) + "'";
}

std::string OptionRefusesValue(std::string_view option, std::string_view why) {
  return Option(option) + " " + std::string(why);
}

std::string OptionNeedsOption(std::string_view option, std::string_view other) {
  return Option(option) + " needs " + Option(other);
}

std::string OptionNeedsStandardInput(std::string_view option) {
  return Option(option) + " needs FILE '-' (standard input)";
}

std::string ErrorLine(std::string_view message) {
  // Only the message is escaped, before the newline is added, so the one that ends the line
  // survives. The message must come without its full stop.
  return std::string(kProgram) + WithoutControls(message) + ".\n";
}

std::string Warning(std::string_view text) { return std::string(kWarning) + std::string(text); }

bool IsWarningLine(std::string_view line) {
  // The first test must come first: substr throws when the line is shorter than the prefix.
  return line.starts_with(kProgram) && line.substr(kProgram.size()).starts_with(kWarning);
}

std::string UnitLine(std::string_view name, std::string_view report) {
  // Nothing is escaped here, unlike in ErrorLine, so the name must come in its printed form.
  return std::string(name) + ": " + std::string(report) + "\n";
}

Error CannotReadStandardInput(int code) {
  // Reason brings its own colon, so code 0 leaves none dangling after "input".
  return Error("Cannot read standard input" + Reason(code));
}

std::string CannotWriteStandardOutput(int code) {
  return "Cannot write to standard output" + Reason(code);
}

std::string CannotReadDirectory(std::string_view name, std::string_view reason) {
  // The colon is fixed here, unlike with Reason, so an empty `reason` would leave it dangling.
  return "Cannot read directory " + std::string(name) + ": " + std::string(reason);
}

std::string NoUnitInDirectory(std::string_view name) {
  // The name leads, so that "." is not read as ".." before the full stop.
  return "Directory " + std::string(name) + " holds no .pas, .pp or .dpr unit";
}

Error BackupHoldsAnother(std::string_view unit, std::string_view backup, std::string_view earlier) {
  return Error("Cannot back up " + std::string(unit) + ": " + std::string(backup) +
               " already holds the backup of " + std::string(earlier) + " from this run");
}

Error BackupOfSameFile(std::string_view unit, std::string_view earlier) {
  return Error("Cannot back up " + std::string(unit) + ": it is the same file as " +
               std::string(earlier) + ", backed up in this run");
}

Error InvalidProjectFile(std::string_view name, std::string_view detail) {
  return Error("Invalid project file " + std::string(name) + ": " + std::string(detail));
}

std::string ParseFailure(std::uint64_t line, std::string_view description) {
  return "line " + std::to_string(line) + ": " + std::string(description);
}

std::string MustBe(std::string_view key, std::string_view takes) {
  return std::string(key) + " must be " + std::string(takes);
}

// For the key "natural" this gives "natural must be true or false".
std::string NotTrueOrFalse(std::string_view key) { return MustBe(key, "true or false"); }

std::string UnknownKey(std::string_view key) { return "unknown key " + std::string(key); }

Error CannotReadProjectFile(std::string_view name, const std::optional<SystemReason>& reason) {
  // The reason is handed to Error on its own, not joined to the text here.
  return Error("Cannot read project file " + std::string(name), reason);
}

Error ProjectFileChanged(std::string_view name) {
  return Error("Cannot read project file " + std::string(name) + ": it changed while it was read");
}

std::string LinkedProjectFileIgnored(std::string_view name) {
  return "Ignoring project file " + std::string(name) + ", a symbolic link";
}

std::string ForeignProjectFileIgnored(std::string_view name, std::uint64_t user) {
  // The owner is shown by number; no user name is looked up.
  return "Ignoring project file " + std::string(name) + ", owned by user " + std::to_string(user) +
         ", neither you nor root";
}

}  // namespace quorvel
