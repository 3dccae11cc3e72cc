// Project files (quorvel.toml): parsed, found above a unit, and merged
// with the command line's choices.
#include "cli/project_file.h"

#include <toml++/toml.h>
#include <algorithm>
#include <filesystem>

#include "cli/messages.h"
#include "cli/option_table.h"
#include "env/error.h"
#include "env/path_components.h"
#include "env/utf8_path.h"
#include "pascal/ascii_text.h"

namespace quorvel {
namespace {

bool ReadBool(const toml::node& node, std::string_view key, const std::string& name) {
  if (const auto* b = node.as_boolean()) return b->get();
  throw InvalidProjectFile(name, NotTrueOrFalse(key));
}

// A string or a list of strings, none empty; otherwise `wrong` is the error.
std::vector<std::string> ReadNames(const toml::node& node, const std::string& name,
                                   std::string_view wrong) {
  // A lone string gives a list of one. An empty list passes and gives no names, while a list
  // inside the list is refused, because take() accepts strings only.
  std::vector<std::string> names;
  auto take = [&](const toml::node& n) {
    const auto* s = n.as_string();
    if (!s || s->get().empty()) throw InvalidProjectFile(name, wrong);
    names.push_back(s->get());
  };
  if (const auto* list = node.as_array()) {
    for (const toml::node& n : *list) take(n);
  } else {
    take(node);
  }
  return names;
}

std::filesystem::path Folder(const std::string& file) {
  return std::filesystem::absolute(PathFromUtf8(file)).lexically_normal().parent_path();
}

// The project file in `folder`, described, or nothing when it has none. A
// symbolic link by that name is there, and described as the link.
std::optional<std::pair<std::string, FileInfo>> ProjectFileIn(Env& env,
                                                              const std::filesystem::path& folder) {
  std::string candidate = Utf8FromPath(folder / kProjectFileName);
  if (std::optional<FileInfo> info = env.Stat(candidate, Links::kNoFollow);
      info && (info->regular || info->symlink)) {
    return std::pair{candidate, *info};
  }
  return std::nullopt;
}

// True when the search for a project file ends at `folder`: the project's
// root, or the file system's.
bool SearchEndsAt(Env& env, const std::filesystem::path& folder) {
  if (folder == folder.parent_path()) return true;
  for (std::string_view marker : kProjectRootMarkers) {
    if (env.Stat(Utf8FromPath(folder / marker), Links::kNoFollow)) return true;
  }
  return false;
}

}  // namespace

SortChoices ParseProjectFile(std::string_view text, const std::string& name) {
  toml::table table;
  try {
    table = toml::parse(text, name);
  } catch (const toml::parse_error& e) {
    std::string description(e.description());
    std::replace(description.begin(), description.end(), '\n', ' ');
    throw InvalidProjectFile(name, ParseFailure(e.source().begin.line, description));
  }
  SortChoices choices;
  for (const auto& [key, node] : table) {
    const OptionSpec* option = OptionWithKey(key.str());
    if (!option) throw InvalidProjectFile(name, UnknownKey(key.str()));
    if (option->choice) {
      choices.*option->choice = ReadBool(node, key, name);
    } else {
      option->list(choices) = ReadNames(node, name, MustBe(key.str(), option->key_takes));
    }
  }
  return choices;
}

SortOptions ResolveOptions(const SortChoices& command_line, const SortChoices& project,
                           bool like_window) {
  SortOptions options;
  for (const OptionSpec& o : kOptions) {
    if (!o.choice) continue;
    const bool on =
        like_window && o.window.settles
            ? o.window.on
            : (command_line.*o.choice).value_or((project.*o.choice).value_or(o.default_on));
    o.sorts(options, on);
  }
  if (!(like_window && OptionWithKey("class")->window.settles)) {
    options.ancestors =
        command_line.ancestors.value_or(project.ancestors.value_or(std::vector<std::string>{}));
  }
  return options;
}

SortChoices ProjectFiles::For(const std::string& file) {
  // A last component of dots, or none, is no name in the folder before it.
  const size_t last = LastComponentStart(file, kNativePathStyle);
  const std::string_view leaf = std::string_view(file).substr(last);
  const bool named = !leaf.empty() && leaf != "." && leaf != "..";
  const std::string_view as_named = std::string_view(file).substr(0, last);
  auto it = named ? by_name_.find(as_named) : by_name_.end();
  if (it == by_name_.end()) {
    const auto walked = named ? walked_.find(as_named) : walked_.end();
    const Entry* found =
        &ForFolder(walked != walked_.end() ? walked->second : RealFolder(Folder(file)));
    if (!named) {
      if (found->error) throw *found->error;
      return found->choices;
    }
    it = by_name_.emplace(std::string(as_named), found).first;
  }
  const Entry& entry = *it->second;
  if (entry.error) throw *entry.error;
  return entry.choices;
}

const ProjectFiles::Entry& ProjectFiles::ForFolder(const std::filesystem::path& folder) {
  const std::string key = Utf8FromPath(folder);
  if (auto it = by_folder_.find(key); it != by_folder_.end()) return it->second;
  Entry entry;
  const auto listed = listings_.find(key);
  const Listing listing = listed != listings_.end() ? listed->second : Listing{};
  auto found = listing.project_file ? ProjectFileIn(env_, folder) : std::nullopt;
  if (found && Trusted(found->first, found->second)) {
    const std::string& name = found->first;
    std::string text;
    FileInfo info;
    if (Status read = env_.ReadFile(name, &text, &info); !read.ok()) {
      entry.error = CannotReadProjectFile(name, read.reason());
    } else if (!SameFile(info, found->second)) {
      // Swapped since it was described: for a link, obeyed by no one.
      entry.error = ProjectFileChanged(name);
    } else {
      try {
        entry.choices = ParseProjectFile(text, name);
        entry.choices.folder = key;
      } catch (const Error& e) {
        entry.error = e;
      }
    }
  } else if (listing.marker ? !SearchEndsAt(env_, folder) : folder != folder.parent_path()) {
    entry = ForFolder(folder.parent_path());
  }
  return by_folder_.emplace(key, std::move(entry)).first->second;
}

std::filesystem::path ProjectFiles::RealFolder(const std::filesystem::path& folder) {
  if (folder == folder.parent_path() || !folder.has_filename()) return folder;
  const std::string key = Utf8FromPath(folder);
  if (auto it = real_folders_.find(key); it != real_folders_.end()) return it->second;
  std::filesystem::path real = RealFolder(folder.parent_path()) / folder.filename();
  const std::string name = Utf8FromPath(real);
  if (std::optional<FileInfo> info = env_.Stat(name, Links::kNoFollow); info && info->symlink) {
    // Every link on the way followed, as the folders above are already.
    real = PathFromUtf8(env_.ResolveLinks(name)).lexically_normal();
  }
  return real_folders_.emplace(key, real).first->second;
}

std::string ProjectFiles::RealName(const std::string& file) {
  const std::filesystem::path path =
      std::filesystem::absolute(PathFromUtf8(file)).lexically_normal();
  if (!path.has_filename()) return Utf8FromPath(RealFolder(path));
  return Utf8FromPath(RealFolder(path.parent_path()) / path.filename());
}

void ProjectFiles::Listed(const std::string& folder, const std::vector<DirectoryEntry>& entries,
                          bool not_a_link) {
  // The folder as For finds it from a file in it: its name as a walk joins
  // names to it, and the real folder, that of the folder above it and its
  // name where it is no link and that one was listed.
  const size_t last = LastComponentStart(folder, kNativePathStyle);
  const bool separated = !folder.empty() && last == folder.size();
  std::string as_named =
      separated ? folder : folder + (kNativePathStyle == PathStyle::kWindows ? '\\' : '/');
  const auto above = walked_.find(std::string_view(folder).substr(0, last));
  const std::filesystem::path real =
      not_a_link && !separated && above != walked_.end()
          ? above->second / PathFromUtf8(folder.substr(last))
          : RealFolder(Folder(Utf8FromPath(PathFromUtf8(folder) / "_")));
  // A name that may be one looked for, on a file system that ignores case
  // or folds other letters to ASCII ones, is asked after as before.
  const auto may_be = [](const std::string& name, std::string_view wanted) {
    return !IsAscii(name) || EqualsLower(name, wanted);
  };
  Listing listing{false, false};
  for (const DirectoryEntry& entry : entries) {
    listing.project_file = listing.project_file || may_be(entry.name, kProjectFileName);
    for (std::string_view marker : kProjectRootMarkers) {
      listing.marker = listing.marker || may_be(entry.name, marker);
    }
  }
  listings_.insert_or_assign(Utf8FromPath(real), listing);
  walked_.insert_or_assign(std::move(as_named), real);
}

bool ProjectFiles::Trusted(const std::string& name, const FileInfo& info) {
  if (info.symlink) {
    if (warn_) warn_(LinkedProjectFileIgnored(name));
    return false;
  }
  if (!user_ || !info.owner || info.owner->user == *user_ || info.owner->user == 0) return true;
  if (warn_) warn_(ForeignProjectFileIgnored(name, info.owner->user));
  return false;
}

}  // namespace quorvel
