#pragma once

// What both programs do first in main, before anything else.

namespace quorvel {

// Opens each of the standard descriptors 0, 1 and 2 that is closed on
// /dev/null, so that no file the program opens later takes its number and
// gets what is meant for standard output or error. Ends the process with
// status 2 when /dev/null cannot be opened. Nothing on Windows.
void OpenClosedStandardStreams();

// Grows this process's table of descriptors to hold numbers up to `count`
// - 1 (no more than its limit on open files allows), and opens nothing. Call
// it before any thread starts: Linux grows the table as higher numbers are
// opened, and once threads share it, each growth makes every thread that
// opens a file wait for all CPUs to pass a quiescent state, tens of
// milliseconds on a busy machine. Nothing on Windows.
void ReserveDescriptors(int count);

// The window's start, before its toolkit starts a thread:
// OpenClosedStandardStreams, then the interruptions blocked on every thread
// and taken on one of their own, which lets a replace under way finish
// (TakeInterruptsOnOwnThread in interrupt_cleanup_posix.h). On Windows, only
// the first.
void StartWindowProcess();

}  // namespace quorvel
