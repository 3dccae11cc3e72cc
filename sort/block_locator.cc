// Which declaration block of a unit is sorted: the form file's class's, an
// ancestor's descendant's, or the one FindDeclarationBlock finds.
#include "sort/block_locator.h"

#include "sort/form_file.h"

namespace quorvel {
namespace {

// The class the first usable form file beside `unit` names; warns of each
// unusable one it passes over.
std::optional<std::string> FormClassBeside(Env& env, const std::string& unit,
                                           const SortOptions& options) {
  for (const std::string& form_file : FindFormFiles(env, unit, options.folder_entries.get())) {
    Status read;
    std::optional<std::string> name = ReadFormClassName(env, form_file, &read);
    std::optional<std::string> warning;
    if (!read.ok()) {
      warning = CannotReadFormFile(form_file, read.reason());
    } else if (name) {
      return name;
    } else {
      warning = NoFormHeader(form_file);
    }
    if (options.warn) options.warn(*warning);
  }
  return std::nullopt;
}

}  // namespace

std::string CannotReadFormFile(std::string_view name, const std::optional<SystemReason>& reason) {
  std::string warning = "Cannot read form file " + std::string(name);
  if (reason && !reason->text.empty()) warning += ": " + reason->text;
  return warning;
}

std::string NoFormHeader(std::string_view name) {
  return "No object, inherited or inline header in form file " + std::string(name);
}

std::optional<DeclarationBlock> LocateDeclarationBlock(Env& env, const std::string& unit,
                                                       LineSpan lines, const SortOptions& options) {
  if (options.form_file) {
    if (std::optional<std::string> name = FormClassBeside(env, unit, options)) {
      if (std::optional<ClassHeader> header = FindClassLine(lines, *name)) {
        return BlockAfterHeader(lines, *header);
      }
    }
  }
  if (!options.ancestors.empty()) {
    if (std::optional<ClassHeader> header = FindClassLineDerivedFrom(lines, options.ancestors)) {
      return BlockAfterHeader(lines, *header);
    }
  }
  return FindDeclarationBlock(lines);
}

}  // namespace quorvel
