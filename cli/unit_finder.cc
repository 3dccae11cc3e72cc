// The directory walk on POSIX systems (links never followed), and the glob
// of --exclude.
#include "cli/unit_finder.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace quorvel {
namespace {

// Directories that tools fill with copies of units, not units of their own.
constexpr const char* kCopyDirectories[] = {"__history", "__recovery", "backup"};

bool IsCopyDirectory(const std::string& name) {
  return std::any_of(std::begin(kCopyDirectories), std::end(kCopyDirectories),
                     [&](const char* copies) { return ::strcasecmp(name.c_str(), copies) == 0; });
}

std::string Join(const std::string& directory, const std::string& name) {
  return !directory.empty() && directory.back() == '/' ? directory + name : directory + "/" + name;
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// Appends the units below `directory`, which is `below` from the directory
// walked, to *units.
void Walk(const std::string& directory, const std::string& below, const ExcludeTest& exclude,
          const DirectoryError& on_error, std::vector<WalkedUnit>* units) {
  // The entries worth a look, each with whether it is a directory; read
  // whole before going deeper, so that one directory is open at a time.
  std::vector<std::pair<std::string, bool>> entries;
  {
    std::unique_ptr<DIR, DirCloser> dir(::opendir(directory.c_str()));
    if (!dir) {
      on_error(directory, std::strerror(errno));
      return;
    }
    for (;;) {
      errno = 0;
      const dirent* entry = ::readdir(dir.get());
      if (entry == nullptr) {
        if (errno == 0) break;
        on_error(directory, std::strerror(errno));
        return;
      }
      const std::string name = entry->d_name;
      struct stat st;
      if (name[0] == '.' ||
          ::fstatat(::dirfd(dir.get()), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        continue;
      }
      if (S_ISDIR(st.st_mode) ? !IsCopyDirectory(name)
                              : S_ISREG(st.st_mode) && HasUnitExtension(name)) {
        entries.emplace_back(name, S_ISDIR(st.st_mode));
      }
    }
  }
  std::sort(entries.begin(), entries.end());
  for (const auto& [name, is_directory] : entries) {
    const std::string path = Join(directory, name);
    const std::string entry_below = below.empty() ? name : below + "/" + name;
    if (exclude(entry_below, path)) continue;
    if (is_directory) {
      Walk(path, entry_below, exclude, on_error, units);
    } else {
      units->push_back({path, entry_below});
    }
  }
}

}  // namespace

bool GlobMatches(const std::string& glob, const std::string& text) {
  return ::fnmatch(glob.c_str(), text.c_str(), 0) == 0;
}

std::vector<WalkedUnit> FindUnits(const std::string& directory, const ExcludeTest& exclude,
                                  const DirectoryError& on_error) {
  std::vector<WalkedUnit> units;
  Walk(directory, "", exclude, on_error, &units);
  return units;
}

}  // namespace quorvel
