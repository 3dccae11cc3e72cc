#pragma once

// Room in a string for bytes a read is about to put there.

#include <cstddef>
#include <string>

namespace quorvel {

// Makes *s `size` bytes long for a read to overwrite. Bytes beyond its old
// size are left as they were, not zero-filled, where the standard library
// has resize_and_overwrite (C++23, which the Env's files are built with
// where the compiler has it); otherwise they are zeros. Throws
// std::bad_alloc.
inline void ResizeForRead(std::string* s, std::size_t size) {
#if defined(__cpp_lib_string_resize_and_overwrite)
  s->resize_and_overwrite(size, [](char*, std::size_t n) { return n; });
#else
  s->resize(size);
#endif
}

}  // namespace quorvel
