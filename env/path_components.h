#pragma once

// Paths split into folder and last component, by platform style.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace quorvel {

// Which characters separate the components of a path: '/' on POSIX systems,
// where '\' is an ordinary character of a name; '\', '/' and a drive's colon
// ("C:") on Windows.
enum class PathStyle { kPosix, kWindows };

// The style of the platform this is built for: Windows' where the system
// prefers '\' as a separator, as Windows does.
inline constexpr PathStyle kNativePathStyle =
    std::filesystem::path::preferred_separator == '\\' ? PathStyle::kWindows : PathStyle::kPosix;

// Where the last component of `path` begins: after its last separator, or 0.
size_t LastComponentStart(std::string_view path, PathStyle style = kNativePathStyle);

// The folder that holds the last component of `path`: the part before its
// last separator, with a root kept ("/", "C:\") and a drive kept ("C:" for
// "C:Unit1.pas"); "." for a bare name.
std::string FolderOf(std::string_view path, PathStyle style = kNativePathStyle);

// `path` as the system resolves it. On Windows a last component that ends
// in dots or blanks names the file without them ("u.pas. " is "u.pas"),
// except in the literal form (\\?\...); a component of nothing else, such as
// "..", is kept. On POSIX systems `path` itself.
std::string ResolvedName(std::string_view path, PathStyle style = kNativePathStyle);

}  // namespace quorvel
