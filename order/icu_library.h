#pragma once

// ICU's functions, linked or loaded on first use.

#include <unicode/ucol.h>
#include <unicode/uiter.h>
#include <unicode/uset.h>
#include <unicode/ustring.h>

#include <stdexcept>
#include <string>

namespace quorvel {

// The ICU functions that the collation calls.
#define QUORVEL_ICU_FUNCTIONS(X)       \
  X(u_errorName)                       \
  X(u_strFoldCase)                     \
  X(u_strFromUTF8WithSub)              \
  X(u_strToUTF8)                       \
  X(ucol_clone)                        \
  X(ucol_close)                        \
  X(ucol_getContractionsAndExpansions) \
  X(ucol_getSortKey)                   \
  X(ucol_nextSortKeyPart)              \
  X(ucol_open)                         \
  X(ucol_openBinary)                   \
  X(ucol_openRules)                    \
  X(ucol_setAttribute)                 \
  X(uiter_setString)                   \
  X(uiter_setUTF8)                     \
  X(uset_close)                        \
  X(uset_getItem)                      \
  X(uset_getItemCount)                 \
  X(uset_openEmpty)

// Pointers to those functions, under their own names.
struct IcuLibrary {
#define QUORVEL_ICU_POINTER(name) decltype(&::name) name;
  QUORVEL_ICU_FUNCTIONS(QUORVEL_ICU_POINTER)
#undef QUORVEL_ICU_POINTER
};

// What Icu() throws when ICU cannot be loaded: what() is "cannot load ICU:
// REASON", reason() the loader's REASON.
class IcuUnavailable : public std::runtime_error {
 public:
  explicit IcuUnavailable(const std::string& reason)
      : std::runtime_error("cannot load ICU: " + reason), reason_(reason) {}
  const std::string& reason() const { return reason_; }

 private:
  std::string reason_;
};

// ICU's functions. Where ICU is a shared library (QUORVEL_ICU_ON_DEMAND),
// its libraries are loaded on the first call, so a run that compares only
// ASCII lines never loads them. Throws IcuUnavailable when a library or a
// function is missing, or cannot be mapped (as under a memory limit), and
// std::bad_alloc; a later call tries again.
const IcuLibrary& Icu();

}  // namespace quorvel
