// Paths split into folder and last component, by platform style.
#include "env/path_components.h"

namespace quorvel {
namespace {

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

size_t LastComponentStart(std::string_view path, PathStyle style) {
  if (style == PathStyle::kPosix) {
    size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
  }
  size_t separator = path.find_last_of("\\/");
  if (separator != std::string_view::npos) return separator + 1;
  // "C:Unit1.pas" names Unit1.pas in drive C's current folder.
  return path.size() >= 2 && path[1] == ':' && IsDriveLetter(path[0]) ? 2 : 0;
}

std::string FolderOf(std::string_view path, PathStyle style) {
  const size_t start = LastComponentStart(path, style);
  // Zero means neither a separator nor a drive prefix was found; returning here also keeps folder
  // non-empty for back() below.
  if (start == 0) return ".";
  std::string_view folder = path.substr(0, start);
  // Without its separator, unless that is the root.
  const bool drive = style == PathStyle::kWindows && folder.size() >= 2 && folder[1] == ':' &&
                     IsDriveLetter(folder[0]);
  // Length of the root that must keep its separator: "C:\a" gives the folder "C:\", three
  // characters, left whole, while "C:\d\a" gives "C:\d\", which becomes "C:\d". A bare "C:" ends
  // in a colon, so nothing is cut.
  const size_t root = drive ? 3 : 1;
  const char last = folder.back();
  if ((last == '/' || (style == PathStyle::kWindows && last == '\\')) && folder.size() > root) {
    folder.remove_suffix(1);
  }
  return std::string(folder);
}

std::string ResolvedName(std::string_view path, PathStyle style) {
  if (style == PathStyle::kPosix || path.starts_with("\\\\?\\")) return std::string(path);
  const std::string_view last = path.substr(LastComponentStart(path, style));
  const size_t kept = last.find_last_not_of(". ");
  // Also taken when the path ends in a separator, as the last component is then empty.
  if (kept == std::string_view::npos) return std::string(path);
  return std::string(path.substr(0, path.size() - last.size() + kept + 1));
}

}  // namespace quorvel
