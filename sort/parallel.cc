#include "parallel.h"

namespace quorvel::parallel {

void RunEach(std::size_t count, const std::function<void(std::size_t)>& work) {
#if QUORVEL_HAVE_TBB
  if (count > 1) {
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, count, 1),
                      [&](const tbb::blocked_range<std::size_t>& r) {
                        for (std::size_t k = r.begin(); k != r.end(); ++k) work(k);
                      });
    return;
  }
#endif
  for (std::size_t k = 0; k < count; ++k) work(k);
}

}  // namespace quorvel::parallel
