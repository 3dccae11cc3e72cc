#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorvel::bench {

// A small, fully specified pseudo-random generator (splitmix64), so that a
// seed gives the same units on every platform and standard library.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next();
  // A number in [lo, hi], inclusive.
  std::uint64_t Between(std::uint64_t lo, std::uint64_t hi);

 private:
  std::uint64_t state_;
};

// Component declaration lines as a form designer writes them: four spaces,
// a name (designer default like Button12, or a prefixed name in mixed case,
// with digits or underscores), ": ", the class, ";". Each is 15 to 45 bytes.
// The order is the designer's, so unsorted.
std::vector<std::string> ComponentLines(Rng& rng, std::size_t count);

// A whole form unit with CR LF line ends whose form class declares
// `components` lines (see ComponentLines) followed by its event handlers.
std::string FormUnit(Rng& rng, std::size_t components);

}  // namespace quorvel::bench
