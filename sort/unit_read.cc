// A unit's bytes read through the Env and checked whole.
#include "sort/unit_read.h"

#include "env/error.h"

namespace quorvel {

std::string ReadUnit(Env& env, const std::string& name, FileInfo* info,
                     std::unique_ptr<FileHold>* hold) {
  std::string bytes;
  Status status =
      hold ? env.ReadAndHold(name, &bytes, info, hold) : env.ReadFile(name, &bytes, info);
  if (!status.ok() && status.reason()->code == kOpenForWritingCode) throw OpenForWriting(name);
  if (!status.ok()) throw CannotOpenFile(name, status.reason());
  if (bytes.size() != info->size) throw FileChanged(name);
  return bytes;
}

}  // namespace quorvel
