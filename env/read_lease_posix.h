#pragma once

// Read leases on files a run has read and means to replace (Linux only).

namespace quorvel {

// Takes a read lease on `fd` (open read-only) and returns true, or returns
// false with errno where none can be had: a file system without leases, a
// file the process does not own (without CAP_LEASE), or one open for writing
// now (EAGAIN).
// Another process that opens the file for writing or truncates it breaks the
// lease; the process is told by SIGURG (whose default is to be ignored, so a
// late one harms nothing), and its handler, installed while any lease is
// held, gives the lease up at once, so the writer waits microseconds, not the
// system's lease-break time. Thread-safe; pair with ReleaseReadLease.
bool TakeReadLease(int fd);

// True while the lease taken on `fd` is unbroken.
bool ReadLeaseIntact(int fd);

// Gives up the lease on `fd` (taken by TakeReadLease, perhaps broken since),
// before `fd` is closed.
void ReleaseReadLease(int fd);

}  // namespace quorvel
