#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quorvel::testing {

// A path from UTF-8 text, and back: the same bytes on POSIX systems, UTF-16
// on Windows, whatever the code page.
std::filesystem::path Utf8Path(const std::string& name);
std::string Utf8Name(const std::filesystem::path& path);

// A new empty directory under the system's temporary directory, removed with
// everything in it when the object goes. Only its owner may enter it.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // The directory's path.
  const std::filesystem::path& path() const { return path_; }
  // The path of `name` (UTF-8) in the directory, as UTF-8.
  std::string File(const std::string& name) const { return Utf8Name(path_ / Utf8Path(name)); }
  // The names of the directory's entries, sorted.
  std::vector<std::string> Names() const;

 private:
  std::filesystem::path path_;
};

// Writes bytes to the file `name`, replacing it.
void WriteBytes(const std::string& name, const std::string& bytes);
// The bytes of the file `name`; fails the test when it cannot be read.
std::string ReadBytes(const std::string& name);

}  // namespace quorvel::testing
