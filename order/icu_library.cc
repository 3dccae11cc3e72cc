// ICU's functions, linked or loaded on first use.
#include "order/icu_library.h"

#include <stdexcept>
#include <string>

#if QUORVEL_ICU_ON_DEMAND
#include <dlfcn.h>
#endif

namespace quorvel {
namespace {

#define QUORVEL_STRING(x) #x
// The name as ICU's headers rename it, with the version: ucol_close_72.
#define QUORVEL_SYMBOL(name) QUORVEL_STRING(name)

IcuLibrary Load() {
  IcuLibrary icu;
#if QUORVEL_ICU_ON_DEMAND
  // The libraries of the ICU version the program was built with.
  const auto open = [](const char* name) {
    void* library = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      const char* reason = ::dlerror();
      throw IcuUnavailable(reason ? reason : name);
    }
    return library;
  };
  void* const uc = open("libicuuc.so." U_ICU_VERSION_SHORT);
  void* const i18n = open("libicui18n.so." U_ICU_VERSION_SHORT);
  const auto find = [&](const char* symbol) {
    void* function = ::dlsym(i18n, symbol);
    if (function == nullptr) function = ::dlsym(uc, symbol);
    if (function == nullptr) {
      throw IcuUnavailable(std::string("no ") + symbol);
    }
    return function;
  };
#define QUORVEL_ICU_LOAD(name) \
  icu.name = reinterpret_cast<decltype(&::name)>(find(QUORVEL_SYMBOL(name)));
#else
#define QUORVEL_ICU_LOAD(name) icu.name = &::name;
#endif
  QUORVEL_ICU_FUNCTIONS(QUORVEL_ICU_LOAD)
#undef QUORVEL_ICU_LOAD
  return icu;
}

}  // namespace

const IcuLibrary& Icu() {
  static const IcuLibrary icu = Load();
  return icu;
}

}  // namespace quorvel
