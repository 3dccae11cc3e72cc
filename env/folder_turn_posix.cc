// Turns of the writing runs in one folder (POSIX), by flock on the folder,
// shared by this process's threads that write other units of it.
#include "env/folder_turn_posix.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "env/at_fork.h"
#include "env/descriptor.h"

namespace quorvel {
namespace {

constexpr long kWaitLimitMs = 30000;

long NowMs() {
  struct timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

// A folder by device and inode.
using Folder = std::pair<dev_t, ino_t>;

// A folder whose turn this process has: the locked handle, and the units
// its threads hold it for.
struct Held {
  int fd = -1;
  std::set<std::string> units;
};

std::mutex mutex;                                           // guards what follows
std::map<Folder, Held>* held = new std::map<Folder, Held>;  // never deleted
std::map<int, std::pair<Folder, std::string>>* turns =
    new std::map<int, std::pair<Folder, std::string>>;  // by turn; never deleted
int next_turn = 0;

// A child of fork() has none of its parent's turns: the flocks stay the
// parent's, and its handles on them are closed.
void ForgetTurnsInChild() {
  for (auto& [folder, folder_held] : *held) CloseDescriptor(folder_held.fd);
  held->clear();
  turns->clear();
  mutex.unlock();
}

// Notes `unit`'s turn on `folder`; call with the mutex held.
int Note(const Folder& folder, const std::string& unit) {
  (*held)[folder].units.insert(unit);
  const int turn = next_turn++;
  (*turns)[turn] = {folder, unit};
  return turn;
}

}  // namespace

int TakeFolderTurn(int at, const char* folder, const std::string& unit) {
  static const bool hooked = [] {
    AtFork([] { mutex.lock(); }, [] { mutex.unlock(); }, ForgetTurnsInChild);
    return true;
  }();
  (void)hooked;
  const int fd = RetryInterrupted(
      [&] { return ::openat(at, *folder ? folder : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    CloseDescriptor(fd);
    return -1;
  }
  const Folder key(st.st_dev, st.st_ino);
  // Polled rather than waited for, so that a holder that never lets go
  // delays the run by the limit only; the pause grows from 0.1 ms to 10 ms.
  const long deadline = NowMs() + kWaitLimitMs;
  for (long pause_us = 100;; pause_us = std::min(pause_us * 2, 10000L)) {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      const auto it = held->find(key);
      if (it != held->end()) {
        // Another thread of this process has the folder's turn.
        if (!it->second.units.contains(unit)) {
          CloseDescriptor(fd);
          return Note(key, unit);
        }
      } else if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        (*held)[key].fd = fd;
        return Note(key, unit);
      } else if (errno != EWOULDBLOCK && errno != EINTR) {
        break;
      }
    }
    if (NowMs() > deadline) break;
    ::usleep(static_cast<useconds_t>(pause_us));
  }
  CloseDescriptor(fd);
  return -1;
}

void GiveUpFolderTurn(int turn) {
  if (turn < 0) return;
  const std::lock_guard<std::mutex> lock(mutex);
  const auto it = turns->find(turn);
  if (it == turns->end()) return;
  const auto folder = held->find(it->second.first);
  folder->second.units.erase(it->second.second);
  if (folder->second.units.empty()) {
    CloseDescriptor(folder->second.fd);
    held->erase(folder);
  }
  turns->erase(it);
}

}  // namespace quorvel
