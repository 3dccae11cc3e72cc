// A writing run: a sort run of the unit read under its hold, its write begun
// once the block is found, and its writer made once the block is sorted.
#include <new>
#include <utility>

#include "env/error.h"
#include "env/path_components.h"
#include "sort/sort_run.h"
#include "sort/unit_read.h"

namespace quorvel {
namespace {

// The env a run with `options` reads and writes through.
Env& EnvOf(const SortOptions& options) { return options.env ? *options.env : *Env::Default(); }

// The bytes of the unit `name`, read through `env` and held from then on
// (see ReadUnit); OutOfMemory(name) when they do not fit.
std::string ReadHeld(Env& env, const std::string& name, FileInfo* info,
                     std::unique_ptr<FileHold>* hold) {
  try {
    return ReadUnit(env, name, info, hold);
  } catch (const std::bad_alloc&) {
    throw OutOfMemory(name);
  }
}

}  // namespace

WritingRun::WritingRun(const std::string& file_name, const SortOptions& options)
    : run_(ReadHeld(EnvOf(options), ResolvedName(file_name), &info_, &hold_), file_name, options,
           SortRun::Unsorted{}) {
  Env& env = EnvOf(options);
  // Begun before the sort, which it need not wait for: the refusals, judged
  // before anything is made, and the backup of the lines as read, filled
  // meanwhile on a thread of its own. Gone before the run's text, should
  // the sort throw.
  std::optional<WriteStart> start;
  try {
    if (run_.Found()) start = StartWrite(env, run_.Name(), info_, options, run_.WritesAsRead());
  } catch (const std::bad_alloc&) {
    throw OutOfMemory(run_.Name());
  }
  run_.Sort();
  if (!start) return;
  try {
    writer_ = std::make_unique<UnitWriter>(env, run_.Name(), info_, hold_.get(), options,
                                           std::move(*start), run_.WritesNewText());
  } catch (const std::bad_alloc&) {
    throw OutOfMemory(run_.Name());
  }
}

bool WritingRun::Write() && {
  // Taken, so that a run writes once at most, however the write ends.
  const std::unique_ptr<UnitWriter> writer = std::move(writer_);
  if (!writer) return false;
  std::move(*writer).Write();
  // Lets the unit go, once it is replaced.
  hold_.reset();
  return true;
}

}  // namespace quorvel
