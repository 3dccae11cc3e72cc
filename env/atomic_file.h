#pragma once

// Files replaced atomically: written beside the target, synced, then put in
// its place.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "env/env.h"

namespace quorvel {

// Every temporary file begins with this, followed by six random characters.
// Only SIGKILL, a stack overflow or a crash of the system can leave one
// behind.
inline constexpr std::string_view kTempFilePrefix = ".quorvel-";

// How a PreparedFile treats its target.
struct AtomicWrite {
  // true: a symbolic link at the name is kept and the file it points to is
  // rewritten. false: a link at the name is replaced, its target untouched.
  bool follow_links = false;
  // The new file's permission bits.
  unsigned mode = 0644;
  // The new file's owner and group. Where the process may not set the
  // owner, the file gets the process's own and mode loses its setuid bit;
  // the group is then still kept where the process may set it (a member of
  // the group), else the file gets the process's and mode loses setgid.
  std::optional<FileOwner> owner;
  // When set, the target must still be this file as it was read (see
  // Unchanged) when it is replaced, and `hold` unbroken; otherwise nothing
  // is replaced (see Env::PutInPlace).
  std::optional<FileInfo> unchanged;
  FileHold* hold = nullptr;  // the target's, from its read; outlives the write
  // When set, the new file gets this file's ACL and extended attributes.
  std::optional<std::string> attributes_of;
  // Receives a warning for each of those that could not be kept; null:
  // dropped.
  std::function<void(const std::string&)> warn;
};

// A temporary file beside a target, and what replacing the target needs:
// removed when this goes, unless it was put in place. Moves; not copied.
class TempFile {
 public:
  TempFile(Env& files, const std::string& target_name, const AtomicWrite& how);
  ~TempFile() { Remove(); }
  TempFile(TempFile&& other) noexcept;
  TempFile& operator=(TempFile&&) = delete;

  // Removes the file, if it is there.
  void Remove();

  Env* env;
  std::string name;    // as the caller named the target
  std::string target;  // the file replaced: name, or where its links lead
  std::string dir;     // target's folder
  unsigned mode;
  std::optional<FileInfo> unchanged;
  FileHold* hold;
  std::optional<std::string> attributes_of;
  std::string path;  // the temporary file's; empty once renamed or removed
};

class FilledFile;

// A file's new contents on their way: a temporary file created beside the
// target (see kTempFilePrefix), to be filled (see Fill), which makes it a
// FilledFile. The temporary file is removed when this goes unfilled. Each
// of the two may go from one thread to another.
class PreparedFile {
 public:
  // Creates the temporary file exclusively beside the target (`name`, or
  // with `how.follow_links` the file it points to) and gives it `how`'s
  // owner, ACL and extended attributes (warning of those not kept). Throws
  // CannotCreateFile(name), with the system's reason.
  PreparedFile(Env& env, const std::string& name, const AtomicWrite& how);
  PreparedFile(PreparedFile&&) noexcept = default;

  // Gives the file what `produce` appends and `how`'s mode, and syncs and
  // closes it; consumes this. Throws CannotCreateFile(name) when the mode
  // cannot be set; WouldWidenAccess(name) when, with `how.attributes_of`, its
  // mode and ACL may grant more than that file's (WritableFile::
  // GrantsMoreThan); StreamWriteError() when `produce`, sync or close fails;
  // each with the system's reason. What `produce` throws passes through.
  // The temporary file is then gone.
  FilledFile Fill(const std::function<Status(WritableFile&)>& produce) &&;

 private:
  TempFile temp_;
  std::unique_ptr<WritableFile> file_;
};

// A temporary file filled and synced, waiting to replace its target; removed
// when this goes, unless Commit() put it in place.
class FilledFile {
 public:
  FilledFile(FilledFile&&) noexcept = default;

  // Puts the file in the place of its target (Env::PutInPlace) and syncs
  // the folder; consumes this. Throws FileChanged(name) when
  // `how.unchanged` no longer holds (the target stays as another program
  // left it); StreamWriteError() when the replace or the folder's sync fails
  // (after a failed folder sync the file is replaced, but perhaps not
  // durably).
  void Commit() &&;

 private:
  friend class PreparedFile;
  explicit FilledFile(TempFile temp) : temp_(std::move(temp)) {}

  TempFile temp_;
};

}  // namespace quorvel
