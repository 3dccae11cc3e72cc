#pragma once

// The errors and warnings a sort run gives, with the texts a user sees.

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "env/status.h"

namespace quorvel {

// A failure of a sort run. what() is the one message text that the window
// shows, without a trailing full stop ("Cannot open file /src/Unit1.pas").
// A failure of the file system also carries the system's reason ("No such
// file or directory"), which what() never includes: a caller may add it, as
// quorvel-sort does after a colon.
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message, const std::optional<SystemReason>& reason = {})
      : std::runtime_error(message),
        reason_(reason ? std::make_shared<const SystemReason>(*reason) : nullptr) {}

  // The system's reason for the failure, or null when there is none (the
  // failure is the run's own, such as a changed file).
  const SystemReason* reason() const { return reason_.get(); }

 private:
  std::shared_ptr<const SystemReason> reason_;  // shared, so copies never throw
};

// The messages a sort run raises. Each %s of the original texts is the name;
// `reason` is the system's, when a failed Env operation gave one.
Error CannotOpenFile(std::string_view name, const std::optional<SystemReason>& reason = {});
Error CannotCreateFile(std::string_view name, const std::optional<SystemReason>& reason = {});
Error StreamWriteError(const std::optional<SystemReason>& reason = {});
Error CannotBackUpOntoItself(std::string_view name);
Error TextAfterEndOfFileMark(std::string_view name);
// The unit is no longer the file that was read: changed, grown, cut short,
// replaced or gone.
Error FileChanged(std::string_view name);
// The unit has more than one name, which replacing it would split.
Error HasOtherHardLinks(std::string_view name);
// A line is longer than the collation can take.
Error LineTooLongToSort(std::string_view name);
// Another program has the unit open for writing as the run reads it.
Error OpenForWriting(std::string_view name);
// A new file's permission bits or ACL would let someone do more with the
// unit's text than the unit as read did (its ACL could not be kept).
Error WouldWidenAccess(std::string_view name);
// The run ran out of memory (std::bad_alloc) while it read, sorted or wrote.
Error OutOfMemory(std::string_view name);
// ICU, which sorts text beyond ASCII, cannot be loaded; `reason` is the
// loader's.
Error CannotLoadIcu(std::string_view name, const std::string& reason);

// The warnings a sort run gives, and goes on: the form file `name` cannot
// be read (the system's reason, when there is one, after a colon), or holds
// no header; `what` of the unit (its ACL, an extended attribute) could not
// be kept on the file `name` written for it.
std::string CannotReadFormFile(std::string_view name, const std::optional<SystemReason>& reason);
std::string NoFormHeader(std::string_view name);
std::string CannotKeep(std::string_view what, std::string_view name);
// What CannotKeep names: the ACL, the ACL and every extended attribute, or
// the extended attribute `attribute`.
inline constexpr std::string_view kAclKept = "the access control list";
inline constexpr std::string_view kAclAndAttributesKept =
    "the access control list and extended attributes";
std::string AttributeKept(std::string_view attribute);

// The reasons an Env gives of its own, where the system's (strerror's) do
// not tell: a link not followed; no regular file; a directory (Windows,
// as strerror says it); a file another program has open for writing; a
// folder in which no file can be replaced; another program's save, put
// back at `kept` no more; a rewrite in place that failed for `why` (the
// system's), leaving `unit` torn and its text as read in `copy`.
inline constexpr std::string_view kSymbolicLinkReason = "Is a symbolic link";
inline constexpr std::string_view kNotRegularFileReason = "Not a regular file";
inline constexpr std::string_view kDirectoryReason = "Is a directory";
inline constexpr std::string_view kOpenForWritingReason = "Open for writing in another program";
inline constexpr std::string_view kAppendOnlyFolderReason = "Its folder is append-only";
std::string StrandedSaveReason(std::string_view kept);
std::string TornUnitReason(std::string_view why, std::string_view unit, std::string_view copy);

// A unit whose block would break if sorted, refused before anything is
// written. Its message names the unit and a line, counting from 1:
// "NAME:LINE: Cannot sort the declaration block: REASON".
class BlockRefused : public Error {
 public:
  using Error::Error;
};
// Why a block cannot be sorted without breaking its unit, each with the
// reason BlockRefused gives.
enum class Unsortable {
  kHeaderOpen,   // "the class header ends inside a comment, brackets or a record"
  kRunsPastEnd,  // "the declaration that starts here runs past the end of the block"
  kNotFields,    // "the declaration that starts here is not a list of fields"
  kDirective,    // "the declaration that starts here holds a compiler directive"
  kNamesBelow,   // "the declaration that starts here uses names that the sort would
                 // declare below it"
  kModes,        // "the comments here end in other places in Delphi and in Free
                 // Pascal's objfpc mode, and the unit names no mode"
  kLineEnds,     // "the line end here would make one with the empty line the sort
                 // puts after it"
};
// `line` counts from 1.
BlockRefused RefuseBlock(std::string_view name, size_t line, Unsortable reason);

}  // namespace quorvel
