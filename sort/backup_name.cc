#include "backup_name.h"

namespace quorvel {

std::string BackupName(std::string_view file_name) {
  std::string name(file_name.size() < 3 ? file_name : file_name.substr(0, file_name.size() - 3));
  name += "BAK";
  return name;
}

}  // namespace quorvel
