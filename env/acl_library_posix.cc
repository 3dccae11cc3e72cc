// libacl's and libattr's functions, loaded on first use.
#include "env/acl_library_posix.h"

#include <dlfcn.h>

#include <optional>

namespace quorvel {
namespace {

#define QUORVEL_STRING(x) #x

std::optional<AclLibrary> Load() {
  // Their sonames, as Debian's libacl1 and libattr1 install them.
  void* const acl = ::dlopen("libacl.so.1", RTLD_NOW | RTLD_LOCAL);
  void* const attr = ::dlopen("libattr.so.1", RTLD_NOW | RTLD_LOCAL);
  if (acl == nullptr || attr == nullptr) return std::nullopt;
  AclLibrary library;
  bool found = true;
  const auto find = [&](void* from, const char* symbol) {
    void* function = ::dlsym(from, symbol);
    // Once false this stays false, so one missing symbol, wherever it falls in the two lists,
    // makes the single check after them discard the table.
    found = found && function != nullptr;
    return function;
  };
// decltype takes the pointer type from the header without using the function, so this line creates
// no link-time reference to the library.
#define QUORVEL_ACL_LOAD(name) \
  library.name = reinterpret_cast<decltype(&::name)>(find(acl, QUORVEL_STRING(name)));
#define QUORVEL_ATTR_LOAD(name) \
  library.name = reinterpret_cast<decltype(&::name)>(find(attr, QUORVEL_STRING(name)));
  QUORVEL_ACL_FUNCTIONS(QUORVEL_ACL_LOAD)
  QUORVEL_ATTR_FUNCTIONS(QUORVEL_ATTR_LOAD)
#undef QUORVEL_ACL_LOAD
#undef QUORVEL_ATTR_LOAD
  if (!found) return std::nullopt;
  return library;
}

}  // namespace

const AclLibrary* Acl() {
  // A failed load is kept too, as an empty optional, so later calls return null without another
  // dlopen.
  static const std::optional<AclLibrary> library = Load();
  return library ? &*library : nullptr;
}

}  // namespace quorvel
