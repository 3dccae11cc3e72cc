// quorvel-copy-twice FILE: reads FILE and writes it twice, to FILE with the
// last three characters replaced by BAK and to FILE itself, each through a
// new temporary file that is synced and renamed over its target. The same
// file work as a sort run, with nothing else: the baseline for one unit.
// With --at-once, the two files are written at the same time, on two
// threads, and FILE is replaced once its backup is. With --once, FILE alone
// is written: the file work of a sort without a backup.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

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

// A temporary file beside `name`, written and synced; empty on failure.
std::string Prepare(const std::string& name, const std::string& contents) {
  std::string temp = name + ".XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return {};
  bool ok = ::fchmod(fd, 0644) == 0 &&
            ::write(fd, contents.data(), contents.size()) == ssize_t(contents.size()) &&
            ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (!ok) {
    ::unlink(temp.c_str());
    return {};
  }
  return temp;
}

// Renames `temp` over `name` and syncs the folder.
bool Commit(const std::string& temp, const std::string& name) {
  if (temp.empty()) return false;
  if (::rename(temp.c_str(), name.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  std::string dir = ".";
  if (size_t slash = name.rfind('/'); slash != std::string::npos) dir = name.substr(0, slash);
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

bool WriteAtomically(const std::string& name, const std::string& contents) {
  return Commit(Prepare(name, contents), name);
}

}  // namespace

int main(int argc, char** argv) {
  const bool at_once = argc == 3 && std::string(argv[1]) == "--at-once";
  const bool once = argc == 3 && std::string(argv[1]) == "--once";
  if (argc != 2 && !at_once && !once) {
    std::fputs("usage: quorvel-copy-twice [--at-once|--once] FILE\n", stderr);
    return 2;
  }
  const std::string name = argv[argc - 1];
  std::string contents;
  if (!ReadWhole(name, &contents)) return 2;
  std::string backup = name.size() < 3 ? name : name.substr(0, name.size() - 3);
  backup += "BAK";
  if (once) {
    if (!WriteAtomically(name, contents)) return 2;
  } else if (at_once) {
    bool backed_up = false;
    std::thread backup_writer([&] { backed_up = WriteAtomically(backup, contents); });
    const std::string temp = Prepare(name, contents);
    backup_writer.join();
    if (!backed_up) {
      if (!temp.empty()) ::unlink(temp.c_str());
      return 2;
    }
    if (!Commit(temp, name)) return 2;
  } else if (!WriteAtomically(backup, contents) || !WriteAtomically(name, contents)) {
    return 2;
  }
  std::puts((name + ": sorted").c_str());
  return 0;
}
