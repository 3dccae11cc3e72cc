// Every signal that ends the process, taken while the unit's temporary file
// is being written: the file is removed first, and the process still ends by
// that signal.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "sort/sort_form_unit.h"
#include "tests/support/case_name.h"
#include "tests/support/child_process.h"
#include "tests/support/fault_env.h"
#include "tests/support/sort_form_unit_fixture.h"
#include "tests/support/units.h"

namespace quorvel {
namespace {

using testing::kTypicalUnit;
using testing::ReadBytes;
using testing::SortFormUnitTest;
using testing::WriteBytes;

// Sends the signal to the process, as another process or the kernel would,
// and gives it time to arrive.
void Send(int signal_number) {
  ::kill(::getpid(), signal_number);
  // Up to 2000 sleeps of 1 ms, about two seconds. A handled signal can cut one usleep short, so
  // many short sleeps keep the wait from ending early. When the signal ends the process, the loop
  // is not finished.
  for (int k = 0; k < 2000; ++k) ::usleep(1000);
}

// The faults themselves, as a bug would cause them.
void NullWrite(int) { *static_cast<volatile int*>(nullptr) = 1; }
// Mapping 4096 bytes of an empty file succeeds, but the page lies wholly past the file's end, so
// reading it raises SIGBUS. The volatile access keeps the read from being dropped as unused.
void PastTheEndOfAMap(int) {
  FILE* empty = std::tmpfile();
  void* map = ::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, ::fileno(empty), 0);
  (void)*static_cast<volatile char*>(map);
}
// The unused parameter lets this fit SignalCase::cause, as in the two faults above.
void Abort(int) { std::abort(); }

struct SignalCase {
  const char* name;
  // A function rather than a value, because SIGRTMIN and SIGRTMAX need not be constants and may be
  // known only at run time.
  int (*signal)();
  void (*cause)(int signal_number);
};

class FatalSignal : public SortFormUnitTest, public ::testing::WithParamInterface<SignalCase> {};

// The sort runs in a child, since the signal has to end a process. The parent then checks how the
// child ended and what it left in the directory.
TEST_P(FatalSignal, RemovesTheTemporaryFileAndEndsTheProcessAsTheSignalWould) {
  const SignalCase& c = GetParam();
  const int signal_number = c.signal();
  WriteBytes(unit_, kTypicalUnit);
  testing::ChildResult child = testing::RunInChild({}, [&] {
    // Several of these signals dump core by default, and the limit of zero prevents that. The
    // default action is restored next because an ignored signal stays ignored in a child, which
    // would then outlive it.
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    ::signal(signal_number, SIG_DFL);
    testing::FaultEnv env(Env::Default());
    // Set before the sort starts, so that the cause runs from inside the write.
    env.WhileWriting(2, [&] { c.cause(signal_number); });  // the unit's file
    SortOptions options;
    options.env = &env;
    // Returns only if the process outlives the signal. The text then reaches child.report, which
    // the failure message below prints.
    return testing::Outcome([&] { SortFormUnit(unit_, options); });
  });
  EXPECT_EQ(child.signal, signal_number) << "report: " << child.report;
  // The backup may be there or not, so its name is allowed but not required. Any further name,
  // such as a temporary file's, fails the test.
  for (const std::string& name : dir_.Names()) {
    EXPECT_THAT(name, ::testing::AnyOf("Unit1.pas", "Unit1.BAK")) << "left behind";
  }
  // The signal comes before the new text has replaced the unit, so its bytes must be the original
  // ones.
  EXPECT_EQ(ReadBytes(unit_), kTypicalUnit);
}

// SIGSEGV is taken both ways because they behave differently: after a handler returns, a real
// fault runs the same instruction again and recurs, while a sent signal lets the program go on.
// The handling has to end the process in both cases.
INSTANTIATE_TEST_SUITE_P(
    Signals, FatalSignal,
    ::testing::Values(SignalCase{"Xcpu", [] { return SIGXCPU; }, Send},
                      SignalCase{"Pipe", [] { return SIGPIPE; }, Send},
                      SignalCase{"Abort", [] { return SIGABRT; }, Abort},
                      SignalCase{"Trap", [] { return SIGTRAP; }, Send},
                      SignalCase{"Sys", [] { return SIGSYS; }, Send},
                      SignalCase{"Pwr", [] { return SIGPWR; }, Send},
                      SignalCase{"Prof", [] { return SIGPROF; }, Send},
                      SignalCase{"Vtalrm", [] { return SIGVTALRM; }, Send},
                      SignalCase{"Io", [] { return SIGIO; }, Send},
                      SignalCase{"Stkflt", [] { return SIGSTKFLT; }, Send},
                      SignalCase{"Usr1", [] { return SIGUSR1; }, Send},
                      SignalCase{"RealTimeMin", [] { return static_cast<int>(SIGRTMIN); }, Send},
                      SignalCase{"RealTimeMax", [] { return static_cast<int>(SIGRTMAX); }, Send},
                      SignalCase{"SegvSent", [] { return SIGSEGV; }, Send},
                      SignalCase{"SegvByANullWrite", [] { return SIGSEGV; }, NullWrite},
                      SignalCase{"BusPastTheEndOfAMap", [] { return SIGBUS; }, PastTheEndOfAMap}),
    testing::CaseName());

}  // namespace
}  // namespace quorvel
