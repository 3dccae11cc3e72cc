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
// a name, ": ", the class, ";". Names are designer defaults like Button12 or
// chosen ones: a prefix in one of several styles, one to three words, in
// mixed case, now and then with underscores, with numbers up to 99,999.
// Each line is 15 to 60 bytes, and `accented_percent` of them (0 to 100)
// then get a name that starts with an accented word in UTF-8. The order is
// the designer's, so unsorted.
std::vector<std::string> ComponentLines(Rng& rng, std::size_t count, unsigned accented_percent = 0);

// A whole form unit with CR LF line ends whose form class declares
// `components` lines (see ComponentLines) followed by its event handlers.
std::string FormUnit(Rng& rng, std::size_t components, unsigned accented_percent = 0);

}  // namespace quorvel::bench
