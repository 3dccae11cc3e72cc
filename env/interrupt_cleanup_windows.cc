// Temporary files removed by Ctrl-C and the like (Windows only).
#include "env/interrupt_cleanup_windows.h"
#include "env/writing_threads.h"

#include <windows.h>

#include <mutex>
#include <set>

#include "env/interrupts_blocked.h"

namespace quorvel {
namespace {

std::mutex mutex;  // guards registered; an interruption keeps it
std::set<std::wstring>* registered = new std::set<std::wstring>;  // never deleted
bool handler_installed = false;                                   // guarded by mutex

// Runs on a thread of its own. It removes the files and keeps the lock, so
// that the run cannot make one permanent afterwards; returning FALSE lets
// the next handler (by default, ExitProcess) end the process.
BOOL WINAPI RemoveTempFiles(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
    return FALSE;
  }
  mutex.lock();
  for (const std::wstring& path : *registered) DeleteFileW(path.c_str());
  registered->clear();
  return FALSE;
}

}  // namespace

std::wstring CreateRegisteredTempFile(const std::function<std::wstring()>& create) {
  std::lock_guard<std::mutex> lock(mutex);
  if (!handler_installed) handler_installed = SetConsoleCtrlHandler(RemoveTempFiles, TRUE) != 0;
  std::wstring path = create();
  if (!path.empty()) registered->insert(path);
  return path;
}

bool FinishRegisteredTempFile(const std::wstring& path, const std::function<bool()>& finish) {
  std::lock_guard<std::mutex> lock(mutex);
  const bool done = finish();
  if (done) registered->erase(path);
  return done;
}

// Ctrl-C's handler has a thread of its own: no thread blocks anything.
InterruptsBlocked::InterruptsBlocked() : saved_() {}
InterruptsBlocked::~InterruptsBlocked() = default;

// An interruption waits for a file being put in place on any thread
// (FinishRegisteredTempFile), so nothing is to be held back.
struct WritingThreads::Saved {};
WritingThreads::WritingThreads() = default;
WritingThreads::~WritingThreads() = default;
void WritingThreads::LetBrokenPipesThrough() {}

}  // namespace quorvel
