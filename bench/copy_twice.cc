// quorvel-copy-twice FILE: reads FILE and writes it twice, to FILE with the
// last three characters replaced by BAK and to FILE itself, each through a
// new temporary file that is synced and renamed over its target. The same
// file work as a sort run, with nothing else: the baseline for one unit.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Reads the file in one go into a buffer of its size.
bool ReadWhole(const std::string& name, std::string* contents) {
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return false;
  }
  contents->resize(size_t(st.st_size));
  size_t done = 0;
  ssize_t n = 1;
  while (done < contents->size() &&
         (n = ::read(fd, contents->data() + done, contents->size() - done)) > 0) {
    done += size_t(n);
  }
  ::close(fd);
  return n >= 0 && done == contents->size();
}

bool WriteAtomically(const std::string& name, const std::string& contents) {
  std::string dir = ".";
  if (size_t slash = name.rfind('/'); slash != std::string::npos) dir = name.substr(0, slash);
  std::string temp = name + ".XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, 0644) == 0 &&
            ::write(fd, contents.data(), contents.size()) == ssize_t(contents.size()) &&
            ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (!ok || ::rename(temp.c_str(), name.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: quorvel-copy-twice FILE\n", stderr);
    return 2;
  }
  const std::string name = argv[1];
  std::string contents;
  if (!ReadWhole(name, &contents)) return 2;
  std::string backup = name.size() < 3 ? name : name.substr(0, name.size() - 3);
  backup += "BAK";
  if (!WriteAtomically(backup, contents) || !WriteAtomically(name, contents)) return 2;
  std::puts((name + ": sorted").c_str());
  return 0;
}
