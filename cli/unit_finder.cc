#include "cli/unit_finder.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace quorvel {
namespace {

// Directories that tools fill with copies of units, not units of their own.
constexpr const char* kCopyDirectories[] = {"__history", "__recovery", "backup"};

bool IsCopyDirectory(const std::string& name) {
  return std::any_of(std::begin(kCopyDirectories), std::end(kCopyDirectories),
                     [&](const char* copies) { return ::strcasecmp(name.c_str(), copies) == 0; });
}

bool Excluded(const std::string& name, const std::string& path,
              const std::vector<std::string>& excludes) {
  return std::any_of(excludes.begin(), excludes.end(), [&](const std::string& glob) {
    return ::fnmatch(glob.c_str(), name.c_str(), 0) == 0 ||
           ::fnmatch(glob.c_str(), path.c_str(), 0) == 0;
  });
}

std::string Join(const std::string& directory, const std::string& name) {
  return !directory.empty() && directory.back() == '/' ? directory + name : directory + "/" + name;
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// Appends the units below `directory` to *units.
void Walk(const std::string& directory, const std::vector<std::string>& excludes,
          const DirectoryError& on_error, std::vector<std::string>* units) {
  // The entries worth a look, each with whether it is a directory; read
  // whole before going deeper, so that one directory is open at a time.
  std::vector<std::pair<std::string, bool>> entries;
  {
    std::unique_ptr<DIR, DirCloser> dir(::opendir(directory.c_str()));
    if (!dir) {
      on_error(directory, errno);
      return;
    }
    for (;;) {
      errno = 0;
      const dirent* entry = ::readdir(dir.get());
      if (entry == nullptr) {
        if (errno == 0) break;
        on_error(directory, errno);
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
    if (Excluded(name, path, excludes)) continue;
    if (is_directory) {
      Walk(path, excludes, on_error, units);
    } else {
      units->push_back(path);
    }
  }
}

}  // namespace

std::vector<std::string> FindUnits(const std::string& directory,
                                   const std::vector<std::string>& excludes,
                                   const DirectoryError& on_error) {
  std::vector<std::string> units;
  Walk(directory, excludes, on_error, &units);
  return units;
}

}  // namespace quorvel
