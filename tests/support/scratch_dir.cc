/*
 * Gives each test a private directory and moves whole files in and out of it as raw bytes. The
 * constructor claims a random name by creating it, and the destructor removes the tree. Names
 * cross between UTF-8 strings and filesystem paths through the utf8_path helpers.
 */
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>

namespace quorvel::testing {

ScratchDir::ScratchDir() {
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  std::random_device seed;
  std::mt19937 random(seed());
  // Creating the directory is also the test for a free name, so two processes cannot both claim
  // the same one.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "quorvel-test-";
    for (int k = 0; k < 6; ++k) name += "0123456789abcdefghijklmnopqrstuvwxyz"[random() % 36];
    // create_directory is false, with no error, when the name is taken.
    if (std::filesystem::create_directory(base / name)) {
      path_ = base / name;
      std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
      return;
    }
  }
  throw std::runtime_error("cannot make a scratch directory in " + base.string());
}

ScratchDir::~ScratchDir() {
  // With an error_code, remove_all reports failure without throwing a filesystem_error, which
  // would end the program if it left a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> ScratchDir::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(Utf8FromPath(entry.path().filename()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

void WriteBytes(const std::string& name, const std::string& bytes) {
  std::ofstream out(PathFromUtf8(name), std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) ADD_FAILURE() << "cannot write " << name;
}

std::string ReadBytes(const std::string& name) {
  std::ifstream in(PathFromUtf8(name), std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot read " << name;
    return {};
  }
  std::ostringstream bytes;
  // An empty file sets the fail state of `bytes`, since nothing was inserted, but str() still
  // gives the empty string.
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace quorvel::testing
