// The file name extensions of units.
#include <strings.h>

#include "cli/unit_finder.h"

namespace quorvel {

bool HasUnitExtension(const std::string& name) {
  const size_t dot = name.rfind('.');
  // A name whose only dot comes first, such as ".pas", has no extension.
  if (dot == std::string::npos || dot == 0) return false;
  // "Unit1.old.PAS" leaves "PAS"; a trailing dot leaves "", which matches none.
  const char* extension = name.c_str() + dot + 1;
  return ::strcasecmp(extension, "pas") == 0 || ::strcasecmp(extension, "pp") == 0 ||
         ::strcasecmp(extension, "dpr") == 0;
}

}  // namespace quorvel
