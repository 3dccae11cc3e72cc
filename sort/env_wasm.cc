// The Env of WebAssembly, where a page has no files: units are sorted from
// memory (SortRun from a buffer), and the Env holds nothing.
#include <memory>

#include "sort/env.h"
#include "sort/mem_env.h"

namespace quorvel {

Env* Env::Default() {
  static MemEnv* env = new MemEnv;
  return env;
}

Status NewWalkedUnitEnv(const std::string&, const std::string&, const std::string&,
                        std::unique_ptr<Env>* env) {
  env->reset();
  return {};
}

}  // namespace quorvel
