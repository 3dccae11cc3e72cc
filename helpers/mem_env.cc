// An Env whose files live in memory.
#include "helpers/mem_env.h"

#include <cerrno>
#include <vector>

namespace quorvel {
namespace {

// Keeps a small file system in one State: containers keyed by full name, a mutex and two counters.
// The Env's methods take the mutex, look names up, and hand out directory and file objects that
// share the State, so these still work once the Env itself is gone. The helpers that take a State
// do not lock, and the mutex is not recursive, so their caller must already hold it. Directories
// need no entry of their own: a name below them is enough, found by a prefix scan of the sorted
// names.
Status NotFound() { return Status::Failure({ENOENT, "No such file or directory"}); }

// `name` without the '/' at its end, but for the root.
std::string Trimmed(std::string name) {
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  return name;
}

// The names in `directory` start with this ("" for ".": any relative name).
std::string PrefixOf(const std::string& directory) {
  if (directory == ".") return "";
  // The root stays "/", since "//" would match none of its entries. The name must not be empty, or
  // back() is undefined; IsDirectoryIn turns an empty one away first.
  return directory.back() == '/' ? directory : directory + "/";
}

// Calls `take` with the rest of each name in `names` that starts with
// `prefix` (for "": each relative name), while it returns true.
template <typename Names, typename Take>
void EachBelow(const Names& names, const std::string& prefix, const Take& take) {
  // Names with a common prefix are neighbours in sorted order, so the scan starts at the first and
  // can stop at the first that differs: for "a/", "a-b" sorts before the start and "a0" ends the
  // scan.
  for (auto it = names.lower_bound(prefix); it != names.end(); ++it) {
    // The names may be a map's keys or a set's elements; the explicit return type keeps this a
    // reference to the stored name, not a copy.
    const std::string& name = [&]() -> const std::string& {
      if constexpr (requires { it->first; }) {
        return it->first;
      } else {
        return *it;
      }
    }();
    if (!name.starts_with(prefix)) break;
    if (prefix.empty() && name.starts_with("/")) continue;
    // A name equal to the prefix is the directory itself, as "/" is when the root is listed, and
    // not an entry of it.
    if (name.size() > prefix.size() && !take(name.substr(prefix.size()))) return;
  }
}

// True when `name` is a directory of `state`: made, or holding an entry.
bool IsDirectoryIn(const MemEnv::State& state, const std::string& name) {
  if (name.empty()) return false;
  if (name == "." || state.directories.count(name) != 0) return true;
  const std::string prefix = PrefixOf(name);
  bool found = false;
  // Sets `found` and returns false, so that the scan ends at the first entry.
  auto any = [&](const std::string&) { return !(found = true); };
  EachBelow(state.files, prefix, any);
  if (!found) EachBelow(state.links, prefix, any);
  if (!found) EachBelow(state.others, prefix, any);
  if (!found) EachBelow(state.directories, prefix, any);
  return found;
}

// `name` once every link is followed; nothing for a loop of links.
std::optional<std::string> Resolved(const MemEnv::State& state, std::string name) {
  // The limit on hops is what ends a loop. A chain of 39 links still resolves, as the last pass
  // finds a name that is no link; one of 40 gives nothing.
  for (int hops = 0; hops < 40; ++hops) {
    auto link = state.links.find(name);
    if (link == state.links.end()) return name;
    // Targets are stored as they were given, while links are keyed without a final '/', so a
    // target "b/" has to be trimmed to find the link "b".
    name = Trimmed(link->second);
  }
  return std::nullopt;
}

// Whether the directory `name` of `state` opens for listing.
Status OpenIn(const MemEnv::State& state, const std::string& name) {
  if (state.files.count(name) != 0 || state.others.count(name) != 0) {
    return Status::Failure({ENOTDIR, "Not a directory"});
  }
  return IsDirectoryIn(state, name) ? Status() : NotFound();
}

// A directory of a MemEnv, listed as the Env is when List is called.
class MemDirectory final : public Directory {
 public:
  MemDirectory(std::shared_ptr<MemEnv::State> state, std::string name)
      : state_(std::move(state)), name_(std::move(name)) {}

  Status List(std::vector<DirectoryEntry>* entries) override {
    std::lock_guard lock(state_->mutex);
    if (state_->unreadable.count(name_) != 0) return Status::Failure({EACCES, "Permission denied"});
    // Several names can stand for one entry, as "a/b/U" and "a/b/V" both give "b" when "a" is
    // listed; the map merges them and sorts the result by name.
    std::map<std::string, EntryKind> found;
    const std::string prefix = PrefixOf(name_);
    auto of_kind = [&](EntryKind kind) {
      return [&found, kind](const std::string& rest) {
        const size_t slash = rest.find('/');
        if (slash == std::string::npos) {
          // emplace keeps a kind already found, so the order of the scans below decides between
          // equal names.
          found.emplace(rest, kind);
        } else if (slash > 0) {
          // Something lies below this component, so it is a directory whatever was found before:
          // listing "a", the file "a/b/U.pas" leaves "b/U.pas", which gives "b".
          found[rest.substr(0, slash)] = EntryKind::kDirectory;
        }
        return true;
      };
    };
    EachBelow(state_->files, prefix, of_kind(EntryKind::kFile));
    EachBelow(state_->links, prefix, of_kind(EntryKind::kLink));
    EachBelow(state_->others, prefix, of_kind(EntryKind::kOther));
    EachBelow(state_->directories, prefix, of_kind(EntryKind::kDirectory));
    // Cleared only here, so a refused listing leaves the caller's entries as they were.
    entries->clear();
    for (const auto& [name, kind] : found) entries->push_back({name, kind});
    return {};
  }

  Status OpenDirectory(const std::string& name, std::unique_ptr<Directory>* directory) override {
    const std::string child = PrefixOf(name_) + name;
    {
      std::lock_guard lock(state_->mutex);
      // Tested before OpenIn, which knows nothing of links and would answer for the name as if it
      // were a plain one.
      if (state_->links.count(child) != 0) return Status::Failure({ELOOP, "Is a symbolic link"});
      if (Status status = OpenIn(*state_, child); !status.ok()) return status;
    }
    *directory = std::make_unique<MemDirectory>(state_, child);
    return {};
  }

 private:
  std::shared_ptr<MemEnv::State> state_;
  std::string name_;
};

FileInfo Describe(const MemEnv::File& file) {
  FileInfo info;
  info.inode = file.inode;
  info.size = file.contents.size();
  info.modified_ns = file.modified;
  info.mode = file.mode;
  info.owner = file.owner;
  info.regular = true;
  // Only the owner's write bit counts: 0600 is writable, 0444 is not.
  info.writable = (file.mode & 0200) != 0;
  return info;
}

// What Stat tells of an entry that is no file: a directory, a link, another.
FileInfo DescribeEntry(bool directory, bool symlink) {
  FileInfo info;
  info.mode = directory ? 0755 : 0644;
  info.directory = directory;
  info.symlink = symlink;
  return info;
}

// Appends to a file of a MemEnv while the Env lives.
class MemWritableFile final : public WritableFile {
 public:
  MemWritableFile(std::shared_ptr<MemEnv::State> state, std::string name)
      : state_(std::move(state)), name_(std::move(name)) {}

  Status Append(std::string_view data) override {
    std::lock_guard lock(state_->mutex);
    // The file is looked up by name on each call, not held. Once it is removed or renamed away,
    // writes fail with NotFound; if another file takes the name, they go to that one.
    MemEnv::File* file = Find();
    if (file == nullptr) return NotFound();
    file->contents.append(data);
    // The clock is a counter, not the time of day: each change gets a higher number, so two
    // changes never share a modification time.
    file->modified = state_->clock++;
    return {};
  }
  Status Sync() override {
    std::lock_guard lock(state_->mutex);
    // There is nothing to flush; this only tells whether the file still exists.
    return Find() != nullptr ? Status() : NotFound();
  }
  Status Close() override { return {}; }
  Status SetMode(unsigned mode) override {
    std::lock_guard lock(state_->mutex);
    MemEnv::File* file = Find();
    if (file == nullptr) return NotFound();
    // Keeps the permission, setuid, setgid and sticky bits and drops any file type bits.
    file->mode = mode & 07777;
    return {};
  }
  Status SetOwner(const FileOwner& owner) override {
    std::lock_guard lock(state_->mutex);
    MemEnv::File* file = Find();
    if (file == nullptr) return NotFound();
    file->owner = owner;
    return {};
  }

 private:
  // The caller must hold the mutex for as long as it uses the pointer, since another thread could
  // erase the file.
  MemEnv::File* Find() {
    auto it = state_->files.find(name_);
    return it == state_->files.end() ? nullptr : &it->second;
  }

  std::shared_ptr<MemEnv::State> state_;
  std::string name_;
};

// Creates or replaces the file `name` in `state`, as a new file.
void Put(MemEnv::State& state, const std::string& name, std::string contents, unsigned mode) {
  // Assigning a whole File also resets the owner and gives a new inode, so a replaced file can be
  // told from one appended to, which keeps its inode.
  state.files[name] =
      MemEnv::File{std::move(contents), mode, state.next_inode++, state.clock++, FileOwner{}};
}

}  // namespace

void MemEnv::SetFile(const std::string& name, std::string contents, unsigned mode) {
  std::lock_guard lock(state_->mutex);
  Put(*state_, name, std::move(contents), mode);
}

size_t MemEnv::FileCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->files.size();
}

std::optional<std::string> MemEnv::GetFile(const std::string& name) const {
  std::lock_guard lock(state_->mutex);
  // An exact lookup: links are not followed here, unlike in ReadFile.
  auto it = state_->files.find(name);
  if (it == state_->files.end()) return std::nullopt;
  return it->second.contents;
}

void MemEnv::MakeDirectory(const std::string& name) {
  std::lock_guard lock(state_->mutex);
  // Trimmed, so that "a/" and "a" are one directory, as the lookups expect.
  state_->directories.insert(Trimmed(name));
}

void MemEnv::SetLink(const std::string& name, std::string target) {
  std::lock_guard lock(state_->mutex);
  state_->links[Trimmed(name)] = std::move(target);
}

void MemEnv::SetOther(const std::string& name) {
  std::lock_guard lock(state_->mutex);
  state_->others.insert(name);
}

void MemEnv::MakeUnreadable(const std::string& name) {
  std::lock_guard lock(state_->mutex);
  state_->unreadable.insert(Trimmed(name));
}

Status MemEnv::ReadFile(const std::string& name, std::string* contents, FileInfo* info) {
  std::lock_guard lock(state_->mutex);
  const std::optional<std::string> resolved = Resolved(*state_, name);
  if (!resolved) return Status::Failure({ELOOP, "Too many levels of symbolic links"});
  auto it = state_->files.find(*resolved);
  if (it == state_->files.end()) {
    // No errno fits this case, so the code is 0 and the message alone tells the reason.
    if (state_->others.count(*resolved) != 0) return Status::Failure({0, "Not a regular file"});
    if (IsDirectoryIn(*state_, Trimmed(*resolved))) {
      return Status::Failure({EISDIR, "Is a directory"});
    }
    return NotFound();
  }
  *contents = it->second.contents;
  *info = Describe(it->second);
  return {};
}

Status MemEnv::NewTempFile(const std::string& dir, const std::string& prefix,
                           std::unique_ptr<WritableFile>* file, std::string* path) {
  std::lock_guard lock(state_->mutex);
  std::string name;
  do {
    // The counter only goes up, under the State's mutex, so a name is not handed out again after
    // its file is removed. With `dir` "a" and `prefix` "t" the names are "a/t0", "a/t1" and so on;
    // the loop skips those that SetFile or a rename has taken.
    name = dir + "/" + prefix + std::to_string(next_temp_++);
  } while (state_->files.count(name) != 0);
  Put(*state_, name, {}, 0600);
  *path = name;
  *file = std::make_unique<MemWritableFile>(state_, name);
  return {};
}

Status MemEnv::RenameFile(const std::string& from, const std::string& to) {
  std::lock_guard lock(state_->mutex);
  auto it = state_->files.find(from);
  if (it == state_->files.end()) return NotFound();
  // Taken out before the erase, which destroys the element. The File moves whole, so inode, mode
  // and modification time go with it, and a file already at `to` is replaced.
  File file = std::move(it->second);
  state_->files.erase(it);
  state_->files[to] = std::move(file);
  return {};
}

Status MemEnv::RemoveFile(const std::string& name) {
  std::lock_guard lock(state_->mutex);
  // A directory that existed only through this file's name vanishes with it; one made by
  // MakeDirectory stays.
  return state_->files.erase(name) == 1 ? Status() : NotFound();
}

std::optional<FileInfo> MemEnv::Stat(const std::string& name, Links links) {
  std::lock_guard lock(state_->mutex);
  std::optional<std::string> resolved = name;
  if (links == Links::kFollow) resolved = Resolved(*state_, name);
  // A loop of links looks the same to the caller as a missing name.
  if (!resolved) return std::nullopt;
  auto it = state_->files.find(*resolved);
  if (it != state_->files.end()) return Describe(it->second);
  const std::string trimmed = Trimmed(*resolved);
  // Reached for a link when links are not followed. The directory test comes last, as it also
  // scans for names below and would call a link or other entry with such names a directory.
  if (state_->links.count(trimmed) != 0) return DescribeEntry(false, true);
  if (state_->others.count(trimmed) != 0) return DescribeEntry(false, false);
  if (IsDirectoryIn(*state_, trimmed)) return DescribeEntry(true, false);
  return std::nullopt;
}

Status MemEnv::OpenDirectory(const std::string& name, std::unique_ptr<Directory>* directory) {
  std::string resolved;
  {
    std::lock_guard lock(state_->mutex);
    // Trimmed before the lookup, so that "l/" follows the link "l".
    const std::optional<std::string> followed = Resolved(*state_, Trimmed(name));
    if (!followed) return Status::Failure({ELOOP, "Too many levels of symbolic links"});
    resolved = Trimmed(*followed);
    if (Status status = OpenIn(*state_, resolved); !status.ok()) return status;
  }
  *directory = std::make_unique<MemDirectory>(state_, resolved);
  return {};
}

}  // namespace quorvel
