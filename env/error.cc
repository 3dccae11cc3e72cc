// The texts of the errors and warnings a sort run gives.
#include "env/error.h"

namespace quorvel {
namespace {

// Appends the name directly to the text, so a caller's text must end in its own space: "Cannot
// open file " and "/src/Unit1.pas" give "Cannot open file /src/Unit1.pas". It suits only messages
// that end in the name; those with words after it build their string themselves. The reason is
// handed to Error apart from the message.
Error WithName(std::string_view text, std::string_view name,
               const std::optional<SystemReason>& reason = {}) {
  std::string message(text);
  message += name;
  return Error(message, reason);
}

}  // namespace

Error CannotOpenFile(std::string_view name, const std::optional<SystemReason>& reason) {
  return WithName("Cannot open file ", name, reason);
}

Error CannotCreateFile(std::string_view name, const std::optional<SystemReason>& reason) {
  return WithName("Cannot create file ", name, reason);
}

Error StreamWriteError(const std::optional<SystemReason>& reason) {
  return Error("Stream write error", reason);
}

Error CannotBackUpOntoItself(std::string_view name) {
  return Error("Cannot back up " + std::string(name) + " onto itself");
}

// Passes no reason, so reason() is null on the result.
Error TextAfterEndOfFileMark(std::string_view name) {
  return WithName("Text after end-of-file mark in ", name);
}

Error FileChanged(std::string_view name) {
  return Error("File " + std::string(name) + " changed while it was being sorted");
}

Error HasOtherHardLinks(std::string_view name) {
  return Error("Cannot replace " + std::string(name) + ", which has other hard links");
}

Error OpenForWriting(std::string_view name) {
  return Error(std::string(name) + " is open for writing in another program");
}

Error WouldWidenAccess(std::string_view name) {
  return Error("Cannot write " + std::string(name) +
               " without granting more access than the unit did");
}

Error LineTooLongToSort(std::string_view name) {
  return WithName("Line too long to sort in ", name);
}

// Returns the error and leaves the throwing to the caller. For "Unit1.pas", 12 and kDirective the
// message is "Unit1.pas:12: Cannot sort the declaration block: the declaration that starts here
// holds a compiler directive".
BlockRefused RefuseBlock(std::string_view name, size_t line, Unsortable reason) {
  std::string_view why;
  // There is no default case: a new enumerator needs its own case here, or `why` stays empty and
  // the message ends after the colon.
  switch (reason) {
    case Unsortable::kHeaderOpen:
      why = "the class header ends inside a comment, brackets or a record";
      break;
    case Unsortable::kRunsPastEnd:
      why = "the declaration that starts here runs past the end of the block";
      break;
    case Unsortable::kNotFields:
      why = "the declaration that starts here is not a list of fields";
      break;
    case Unsortable::kDirective:
      why = "the declaration that starts here holds a compiler directive";
      break;
    case Unsortable::kNamesBelow:
      why = "the declaration that starts here uses names that the sort would declare below it";
      break;
    case Unsortable::kModes:
      why =
          "the comments here end in other places in Delphi and in Free Pascal's objfpc mode, "
          "and the unit names no mode";
      break;
    case Unsortable::kLineEnds:
      why = "the line end here would make one with the empty line the sort puts after it";
      break;
  }
  return BlockRefused(std::string(name) + ":" + std::to_string(line) +
                      ": Cannot sort the declaration block: " + std::string(why));
}

Error OutOfMemory(std::string_view name) { return WithName("Out of memory while sorting ", name); }

// The result is a plain string, which has no reason() to carry the system's text, so that text has
// to go into the warning itself.
std::string CannotReadFormFile(std::string_view name, const std::optional<SystemReason>& reason) {
  std::string warning = "Cannot read form file " + std::string(name);
  // An absent reason and one with an empty text both leave the warning ending at the name, with no
  // stray colon.
  if (reason && !reason->text.empty()) warning += ": " + reason->text;
  return warning;
}

std::string NoFormHeader(std::string_view name) {
  return "No object, inherited or inline header in form file " + std::string(name);
}

std::string CannotKeep(std::string_view what, std::string_view name) {
  return "Cannot keep " + std::string(what) + " of " + std::string(name);
}

std::string StrandedSaveReason(std::string_view kept) {
  return "Cannot put back what another program saved; it is in " + std::string(kept);
}

std::string TornUnitReason(std::string_view why, std::string_view unit, std::string_view copy) {
  return std::string(why) + "; " + std::string(unit) + " is torn, and the text as read is in " +
         std::string(copy);
}

// Gives a phrase for the `what` of CannotKeep, hence the lower-case start: "user.note" becomes
// "Cannot keep the extended attribute user.note of Unit1.pas".
std::string AttributeKept(std::string_view attribute) {
  return "the extended attribute " + std::string(attribute);
}

// The loader's text travels as a SystemReason, so callers get it from reason() as they do a file
// system failure's, while what() ends at the name.
Error CannotLoadIcu(std::string_view name, const std::string& reason) {
  return WithName("Cannot load ICU to sort ", name, SystemReason{0, reason});
}

}  // namespace quorvel
