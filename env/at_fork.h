#pragma once

// Work done around fork(), on the systems that have it.

namespace quorvel {

// Has a thread that calls fork() run `prepare` before it, and `parent` and
// `child` after it in the parent and in the child (pthread_atfork). Does
// nothing on Windows, which has no fork().
void AtFork(void (*prepare)(), void (*parent)(), void (*child)());

}  // namespace quorvel
