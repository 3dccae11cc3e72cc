// NewWalkedUnitEnv where a walk holds no folders (Windows, whose walk leaves
// out every reparse point, and WebAssembly, which has no files): a walked
// unit is read and written through Env::Default() by its path.
#include <memory>
#include <string>

#include "env/env.h"

namespace quorvel {

Status NewWalkedUnitEnv(const std::string&, const std::string&, const std::string&,
                        std::unique_ptr<Env>* env) {
  env->reset();
  return {};
}

}  // namespace quorvel
