// quorvel-make-units: writes the synthetic form units the benchmarks run on.
//
//   quorvel-make-units unit FILE COMPONENTS SEED [ACCENTED%]   one form unit
//   quorvel-make-units block FILE COMPONENTS SEED [ACCENTED%]  that unit's component lines
//                                                  alone, LF ends
//   quorvel-make-units tree DIR COUNT SEED         COUNT units of 20 to 200 components in a
//                                                  folder tree; prints their names, one a line
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "bench/unit_generator.h"
#include "pascal/declaration_block.h"
#include "pascal/line_index.h"
#include "pascal/line_span.h"

namespace {

using quorvel::bench::FormUnit;
using quorvel::bench::Rng;

bool WriteWhole(const std::string& name, const std::string& contents) {
  std::FILE* f = std::fopen(name.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(contents.data(), 1, contents.size(), f) == contents.size();
  return std::fclose(f) == 0 && ok;
}

bool MakeDir(const std::string& name) {
  return ::mkdir(name.c_str(), 0755) == 0 || errno == EEXIST;
}

// The component lines of unit, each followed by LF.
std::string BlockOf(const std::string& unit) {
  const quorvel::LineIndex index(unit);
  const quorvel::LineSpan lines(index);
  std::optional<quorvel::DeclarationBlock> block = quorvel::FindDeclarationBlock(lines);
  std::string text;
  if (!block) return text;
  for (size_t i = block->first; i <= block->last; ++i) {
    text += lines[i];
    text += '\n';
  }
  return text;
}

int Usage() {
  std::cerr << "usage: quorvel-make-units unit|block FILE COMPONENTS SEED [ACCENTED_PERCENT]\n"
               "       quorvel-make-units tree DIR COUNT SEED\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) return Usage();
  const std::string mode = argv[1], target = argv[2];
  const std::size_t count = std::strtoull(argv[3], nullptr, 10);
  Rng rng(std::strtoull(argv[4], nullptr, 10));
  const auto accented = argc == 6 ? unsigned(std::strtoul(argv[5], nullptr, 10)) : 0u;
  if (accented > 100) return Usage();

  if (mode == "unit" || mode == "block") {
    std::string unit = FormUnit(rng, count, accented);
    if (!WriteWhole(target, mode == "unit" ? unit : BlockOf(unit))) {
      std::perror(target.c_str());
      return 1;
    }
    return 0;
  }
  if (mode != "tree" || argc != 5) return Usage();

  // 20 modules of 10 folders, the units spread over them.
  constexpr std::size_t kModules = 20, kFolders = 10;
  if (!MakeDir(target)) {
    std::perror(target.c_str());
    return 1;
  }
  for (std::size_t n = 0; n < count; ++n) {
    std::string dir = target + "/module" + std::to_string(n % kModules);
    if (!MakeDir(dir)) return 1;
    dir += "/forms" + std::to_string(n / kModules % kFolders);
    if (!MakeDir(dir)) return 1;
    std::string name = dir + "/Unit" + std::to_string(n) + ".pas";
    if (!WriteWhole(name, FormUnit(rng, rng.Between(20, 200)))) {
      std::perror(name.c_str());
      return 1;
    }
    std::cout << name << '\n';
  }
  return 0;
}
