#pragma once

#include <string>
#include <string_view>

namespace quorvel {

// The name of a unit's backup: the file name less its last three bytes, then
// "BAK". "/src/Unit1.pas" gives "/src/Unit1.BAK"; a name without a
// three-letter extension loses three bytes all the same ("/src/README" gives
// "/src/REABAK"); a name shorter than three bytes loses none.
std::string BackupName(std::string_view file_name);

}  // namespace quorvel
