// What both programs do first in main (Windows: the standard handles are
// not numbers a file can take).
#include "env/process_start.h"

namespace quorvel {

void OpenClosedStandardStreams() {}

void ReserveDescriptors(int) {}

void StartWindowProcess() { OpenClosedStandardStreams(); }

}  // namespace quorvel
