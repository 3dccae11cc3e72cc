#pragma once

// The form files beside a unit, and the class a form file names.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "env/env.h"

namespace quorvel {

// The form files that may lie beside `unit`: its name with the extension
// replaced by .dfm, .lfm, .fmx or .xfm, each in any letter case, that exist,
// in that order of extensions, one spelling of each. Empty when there is
// none. Each spelling is looked up through `env`, unless `entries`, the
// entries of the unit's folder in SortForFormFiles's order, settle it: an
// extension that no entry has in any case is not there, and one that an
// entry other than a link has in lower case is.
std::vector<std::string> FindFormFiles(Env& env, const std::string& unit,
                                       const std::vector<DirectoryEntry>* entries = nullptr);

// Puts `entries` in the order FindFormFiles takes: by name, ASCII letters
// compared without regard to case, then by name.
void SortForFormFiles(std::vector<DirectoryEntry>& entries);

// The class that a form file's first line names: in the text format
// `object|inherited|inline NAME: CLASS` after blanks (and a UTF-8 byte order
// mark), in the binary format "TPF0", optionally after a 16-bit resource
// header (FF 0A 00 ...), then the length-prefixed class and object names.
// Nothing when the contents hold no such header.
std::optional<std::string> FormClassName(std::string_view contents);

// The most of a form file that ReadFormClassName reads: a header must end
// within it.
inline constexpr size_t kFormHeaderBytes = 64 * 1024;

// The class that the header of the form file `name` names (FormClassName),
// from its first kFormHeaderBytes bytes. Nothing when they hold no header, or
// when the file cannot be read, which *status then tells.
std::optional<std::string> ReadFormClassName(Env& env, const std::string& name, Status* status);

}  // namespace quorvel
