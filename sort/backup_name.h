#pragma once

// The name of a unit's backup.

#include <string>
#include <string_view>

#include "env/path_components.h"

namespace quorvel {

// The name of a unit's backup: the file name with the last three characters
// of its last component replaced by "BAK", in the same folder.
// "/src/Unit1.pas" gives "/src/Unit1.BAK"; a name without a three-letter
// extension loses three characters all the same ("/src/README" gives
// "/src/REABAK"); a component shorter than three characters loses none
// ("sub/a" gives "sub/aBAK"). Characters are code points when the component
// is valid UTF-8, and bytes otherwise.
std::string BackupName(std::string_view file_name, PathStyle style = kNativePathStyle);

}  // namespace quorvel
