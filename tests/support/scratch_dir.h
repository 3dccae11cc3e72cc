#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "env/utf8_path.h"

namespace quorvel::testing {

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
  std::string File(const std::string& name) const {
    return Utf8FromPath(path_ / PathFromUtf8(name));
  }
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
