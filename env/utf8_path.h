#pragma once

// Paths from and back to the UTF-8 names the core passes around. On Windows
// a narrow std::filesystem::path is in the ANSI code page, which need not
// hold the name, so a path is never made from a std::string directly.

#include <filesystem>
#include <string>
#include <string_view>

namespace quorvel {

// The path the UTF-8 name `utf8` stands for.
std::filesystem::path PathFromUtf8(std::string_view utf8);

// The name of `path` in UTF-8, with the platform's separators ('\' on
// Windows).
std::string Utf8FromPath(const std::filesystem::path& path);

// The name of `path` in UTF-8 with '/' for every separator.
std::string GenericUtf8FromPath(const std::filesystem::path& path);

}  // namespace quorvel
