#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quorvel::testing {

// A new empty directory under the system's temporary directory, removed with
// everything in it when the object goes.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // The directory's path.
  const std::filesystem::path& path() const { return path_; }
  // The path of `name` in the directory, as a string.
  std::string File(const std::string& name) const { return (path_ / name).string(); }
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
