// parallel.h where there are no threads (WebAssembly built without them):
// every piece of work runs on the calling thread, in order.
#include "env/parallel.h"

namespace quorvel::parallel {

std::size_t Workers() { return 1; }

std::size_t UsableCpus() { return 1; }

bool HasThreads() { return false; }

void RunEach(std::size_t count, const std::function<void(std::size_t)>& work) {
  // The first call to throw ends the run: the calls after it are left out.
  for (std::size_t k = 0; k < count; ++k) work(k);
}

}  // namespace quorvel::parallel
