// The directory walk, over the Env's listings, and the file name extensions
// of units.
#include "cli/unit_finder.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include "env/interrupts_blocked.h"
#include "pascal/ascii_text.h"
#include "pascal/form_file.h"

namespace quorvel {
namespace {

// Directories that tools fill with copies of units, not units of their own.
constexpr std::string_view kCopyDirectories[] = {"__history", "__recovery", "backup"};

// True for a directory of copies: one of kCopyDirectories in any ASCII case.
bool IsCopyDirectory(std::string_view name) {
  return std::any_of(std::begin(kCopyDirectories), std::end(kCopyDirectories),
                     [&](std::string_view copies) { return EqualsLower(name, copies); });
}

// True for the entries a walk takes: units and directories of units' own.
bool Taken(const DirectoryEntry& entry) {
  if (entry.name.starts_with('.')) return false;  // hidden
  if (entry.kind == EntryKind::kDirectory) return !IsCopyDirectory(entry.name);
  return entry.kind == EntryKind::kFile && HasUnitExtension(entry.name);
}

// The names of the directories among `entries` that a walk enters unless
// they are excluded, in its order.
std::vector<std::string> TakenDirectories(const std::vector<DirectoryEntry>& entries) {
  std::vector<std::string> names;
  for (const DirectoryEntry& entry : entries) {
    if (entry.kind == EntryKind::kDirectory && Taken(entry)) names.push_back(entry.name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A directory as opened and listed for a walk.
struct Listing {
  std::string below;  // its path from the directory walked ("" for that one)
  Status opened;      // its opening from the directory above it
  std::shared_ptr<Directory> directory;
  Status listed;
  std::vector<DirectoryEntry> entries;
};

// Opens and lists, on a thread of its own, the directories a walk enters,
// in the order it enters them, ahead of it: at most kAhead listings wait,
// each holding its directory open. The walk takes them one by one (Next),
// and says which directory it leaves out (Skip): nothing below it is
// listed any more, and what was is dropped.
class Lister {
 public:
  static constexpr std::size_t kAhead = 64;

  // Starts listing from `root`, which lives until this ends.
  Lister(std::shared_ptr<Directory> root, char separator)
      : separator_(separator), thread_([this, root = std::move(root)] { Run(root); }) {}
  ~Lister() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ending_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  Lister(const Lister&) = delete;
  Lister& operator=(const Lister&) = delete;

  // The next directory the walk enters, `below` (asserted by the caller's
  // order); throws what listing it threw.
  Listing Next() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return !ready_.empty() || done_; });
      if (ready_.empty()) {
        if (failure_) std::rethrow_exception(failure_);
        return {};
      }
      Listing next = std::move(ready_.front());
      ready_.pop_front();
      changed_.notify_all();
      if (!Skipped(next.below)) return next;
    }
  }

  // Leaves out the directory `below` and everything below it.
  void Skip(const std::string& below) {
    std::lock_guard<std::mutex> lock(mutex_);
    skipped_.push_back(below);
  }

 private:
  // True when `below` lies in a directory left out (mutex_ held).
  bool Skipped(const std::string& below) const {
    return std::any_of(skipped_.begin(), skipped_.end(), [&](const std::string& skipped) {
      return below.starts_with(skipped) &&
             (below.size() == skipped.size() || below[skipped.size()] == separator_);
    });
  }

  // Hands `listing` on, waiting for room; false once the walk ends.
  bool Hand(Listing listing) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return ready_.size() < kAhead || ending_; });
    if (ending_) return false;
    ready_.push_back(std::move(listing));
    changed_.notify_all();
    return true;
  }

  void Run(const std::shared_ptr<Directory>& root) {
    // Interruptions go to the thread that may be making a temporary file.
    const InterruptsBlocked blocked;
    try {
      Listing top;
      top.directory = root;
      top.listed = root->List(&top.entries);
      const std::vector<std::string> names = TakenDirectories(top.entries);
      const bool listed = top.listed.ok();
      if (Hand(std::move(top)) && listed) Descend(*root, "", names);
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex_);
      failure_ = std::current_exception();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
    changed_.notify_all();
  }

  // Lists the directories `names` in `directory`, at `below`, and those
  // below them; false once the walk ends.
  bool Descend(Directory& directory, const std::string& below,
               const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      Listing listing;
      listing.below = below.empty() ? name : below + separator_ + name;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (Skipped(listing.below)) continue;
      }
      std::unique_ptr<Directory> opened;
      listing.opened = directory.OpenDirectory(name, &opened);
      listing.directory = std::move(opened);
      std::vector<std::string> inner;
      if (listing.opened.ok()) {
        listing.listed = listing.directory->List(&listing.entries);
        if (listing.listed.ok()) inner = TakenDirectories(listing.entries);
      }
      const std::shared_ptr<Directory> held = listing.directory;
      const std::string at = listing.below;
      if (!Hand(std::move(listing))) return false;
      if (!inner.empty() && !Descend(*held, at, inner)) return false;
    }
    return true;
  }

  const char separator_;
  std::mutex mutex_;  // guards what follows but thread_
  std::condition_variable changed_;
  std::deque<Listing> ready_;
  std::vector<std::string> skipped_;  // the directories left out
  bool done_ = false;                 // every directory listed
  bool ending_ = false;               // the walk ends
  std::exception_ptr failure_;
  std::thread thread_;
};

// One walk: where it reports, and what it found.
class Walk {
 public:
  Walk(const ExcludeTest& exclude, const UnitFound& on_unit, const DirectoryError& on_error,
       PathStyle style, const FolderListed& on_listed, Lister* lister)
      : exclude_(exclude),
        on_unit_(on_unit),
        on_error_(on_error),
        on_listed_(on_listed),
        style_(style),
        lister_(lister) {}

  // Hands on the units of `directory`, printed `path` and `below` from the
  // directory walked, and of the directories below it; listed as it is
  // (the lister's `listing`), or listed here.
  void Into(Directory& directory, const std::string& path, const std::string& below,
            Listing* listing = nullptr) {
    std::vector<DirectoryEntry> entries;
    const Status status = listing ? listing->listed : directory.List(&entries);
    if (listing) entries = std::move(listing->entries);
    if (!status.ok()) {
      on_error_(path, status.reason()->text);
      return;
    }
    if (on_listed_) on_listed_(path, entries, !below.empty());
    // The whole listing, for the form files beside the folder's units.
    std::shared_ptr<const std::vector<DirectoryEntry>> folder_entries;
    if (std::any_of(entries.begin(), entries.end(), [](const DirectoryEntry& entry) {
          return entry.kind == EntryKind::kFile && Taken(entry);
        })) {
      auto listed = std::make_shared<std::vector<DirectoryEntry>>(std::move(entries));
      SortForFormFiles(*listed);
      folder_entries = listed;
    }
    const std::vector<DirectoryEntry>& all = folder_entries ? *folder_entries : entries;
    std::vector<const DirectoryEntry*> taken;
    for (const DirectoryEntry& entry : all) {
      if (Taken(entry)) taken.push_back(&entry);
    }
    std::sort(taken.begin(), taken.end(),
              [](const DirectoryEntry* a, const DirectoryEntry* b) { return a->name < b->name; });
    for (const DirectoryEntry* taking : taken) {
      const DirectoryEntry& entry = *taking;
      std::string entry_path = Join(path, entry.name);
      std::string entry_below = below.empty() ? entry.name : below + Separator() + entry.name;
      if (exclude_(entry_below, entry_path)) {
        if (lister_ && entry.kind == EntryKind::kDirectory) lister_->Skip(entry_below);
        continue;
      }
      if (entry.kind != EntryKind::kDirectory) {
        on_unit_({std::move(entry_path), std::move(entry_below), folder_entries, &directory});
        continue;
      }
      if (lister_) {
        Listing next = lister_->Next();
        if (!next.directory && next.opened.ok()) {
          // None left ahead: listed here.
          std::unique_ptr<Directory> opened;
          next.opened = directory.OpenDirectory(entry.name, &opened);
          next.directory = std::move(opened);
          if (next.opened.ok()) next.listed = next.directory->List(&next.entries);
        }
        if (!next.opened.ok()) {
          on_error_(entry_path, next.opened.reason()->text);
          continue;
        }
        Into(*next.directory, entry_path, entry_below, &next);
        continue;
      }
      std::unique_ptr<Directory> subdirectory;
      if (Status opened = directory.OpenDirectory(entry.name, &subdirectory); !opened.ok()) {
        on_error_(entry_path, opened.reason()->text);
        continue;
      }
      Into(*subdirectory, entry_path, entry_below);
    }
  }

 private:
  // What separates components, in printed paths and in `below`.
  char Separator() const { return style_ == PathStyle::kWindows ? '\\' : '/'; }

  // `name` in the directory printed `directory`.
  std::string Join(const std::string& directory, const std::string& name) const {
    const bool separated =
        !directory.empty() && (directory.back() == '/' || directory.back() == Separator());
    return separated ? directory + name : directory + Separator() + name;
  }

  const ExcludeTest& exclude_;
  const UnitFound& on_unit_;
  const DirectoryError& on_error_;
  const FolderListed& on_listed_;
  const PathStyle style_;
  Lister* const lister_;  // null: each directory listed as the walk enters it
};

}  // namespace

std::string ExcludeGlob(std::string_view glob) {
  const auto separator = [](char c) {
    return c == '/' || (kNativePathStyle == PathStyle::kWindows && c == '\\');
  };
  size_t begin = 0;
  while (glob.size() > begin + 2 && glob[begin] == '.' && separator(glob[begin + 1])) {
    begin += 2;
    while (glob.size() > begin + 1 && separator(glob[begin])) ++begin;
  }
  size_t end = glob.size();
  while (end > begin + 1 && separator(glob[end - 1])) --end;
  return std::string(glob.substr(begin, end - begin));
}

bool HasUnitExtension(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  const std::string_view extension = std::string_view(name).substr(dot + 1);
  return EqualsLower(extension, "pas") || EqualsLower(extension, "pp") ||
         EqualsLower(extension, "dpr");
}

void WalkUnits(Env& env, const std::string& directory, const ExcludeTest& exclude,
               const UnitFound& on_unit, const DirectoryError& on_error, PathStyle style,
               const FolderListed& on_listed, bool list_ahead) {
  std::unique_ptr<Directory> opened;
  if (Status status = env.OpenDirectory(directory, &opened); !status.ok()) {
    on_error(directory, status.reason()->text);
    return;
  }
  if (!list_ahead) {
    Walk(exclude, on_unit, on_error, style, on_listed, nullptr).Into(*opened, directory, "");
    return;
  }
  const std::shared_ptr<Directory> root = std::move(opened);
  Lister lister(root, style == PathStyle::kWindows ? '\\' : '/');
  Listing top = lister.Next();
  Walk(exclude, on_unit, on_error, style, on_listed, &lister).Into(*root, directory, "", &top);
}

std::vector<WalkedUnit> FindUnits(Env& env, const std::string& directory,
                                  const ExcludeTest& exclude, const DirectoryError& on_error,
                                  PathStyle style) {
  std::vector<WalkedUnit> units;
  WalkUnits(
      env, directory, exclude,
      [&](const WalkedUnit& unit) {
        units.push_back(unit);
        units.back().folder = nullptr;
      },
      on_error, style);
  return units;
}

}  // namespace quorvel
