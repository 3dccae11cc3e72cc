#include "atomic_file.h"

#include "error.h"

namespace quorvel {
namespace {

// Splits "dir/base" into "dir" and "base"; a name without a slash lives in ".".
void SplitPath(const std::string& path, std::string* dir, std::string* base) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    *dir = ".";
    *base = path;
  } else {
    *dir = slash == 0 ? std::string("/") : path.substr(0, slash);
    *base = path.substr(slash + 1);
  }
}

}  // namespace

void WriteFileAtomically(Env& env, const std::string& name, unsigned mode,
                         const std::function<bool(WritableFile&)>& produce) {
  const std::string target = env.ResolveLinks(name);
  std::string dir, base;
  SplitPath(target, &dir, &base);

  std::string temp;
  std::unique_ptr<WritableFile> file = env.NewTempFile(dir, "." + base + ".", mode, &temp);
  if (!file) throw CannotCreateFile(name);

  bool ok = produce(*file) && file->Sync();
  ok = file->Close() && ok;
  file.reset();
  if (!ok || !env.RenameFile(temp, target)) {
    env.RemoveFile(temp);
    throw StreamWriteError();
  }
  env.SyncDir(dir);
}

}  // namespace quorvel
