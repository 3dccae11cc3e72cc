// Which declaration block of a unit is sorted: the form file's class's, an
// ancestor's descendant's, or the one FindDeclarationBlock finds.
#include "sort/block_locator.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "env/error.h"
#include "pascal/comment_rule.h"
#include "pascal/form_file.h"

namespace quorvel {
namespace {

// The class a form file names, and that file.
struct FormClass {
  std::string name;
  std::string file;
};

// The class the first usable form file beside `unit` names; warns of each
// unusable one it passes over.
std::optional<FormClass> FormClassBeside(Env& env, const std::string& unit,
                                         const SortOptions& options) {
  for (const std::string& form_file : FindFormFiles(env, unit, options.folder_entries.get())) {
    Status read;
    std::optional<std::string> name = ReadFormClassName(env, form_file, &read);
    std::optional<std::string> warning;
    if (!read.ok()) {
      warning = CannotReadFormFile(form_file, read.reason());
    } else if (name) {
      return FormClass{std::move(*name), form_file};
    } else {
      warning = NoFormHeader(form_file);
    }
    if (options.warn) options.warn(*warning);
  }
  return std::nullopt;
}

// The block of `form`'s class, of the first class derived from one of
// options.ancestors, or FindDeclarationBlock's, read with comments that nest
// when `nests`.
std::optional<DeclarationBlock> LocateReadingAs(LineSpan lines,
                                                const std::optional<FormClass>& form,
                                                const SortOptions& options, bool nests) {
  if (form) {
    if (std::optional<ClassHeader> header = FindClassLine(lines, form->name, nests)) {
      return BlockAfterHeader(lines, *header);
    }
  }
  if (!options.ancestors.empty()) {
    if (std::optional<ClassHeader> header =
            FindClassLineDerivedFrom(lines, options.ancestors, nests)) {
      return BlockAfterHeader(lines, *header);
    }
  }
  return FindDeclarationBlock(lines, nests);
}

// One reading of the unit: its block, or why it cannot be sorted.
struct Reading {
  std::optional<DeclarationBlock> block;
  std::optional<UnsortableBlock> refusal;
};

Reading ReadAs(LineSpan lines, const std::optional<FormClass>& form, const SortOptions& options,
               bool nests) {
  try {
    return {LocateReadingAs(lines, form, options, nests), std::nullopt};
  } catch (const UnsortableBlock& refusal) {
    return {std::nullopt, refusal};
  }
}

// Where each item of `block` starts, counted from the unit's first line, and
// the line after its last.
std::vector<size_t> ItemLines(const DeclarationBlock& block) {
  std::vector<size_t> starts;
  for (size_t k = 0; k < block.size(); ++k) {
    if (block.items.empty() || std::binary_search(block.items.begin(), block.items.end(), k)) {
      starts.push_back(block.first + k);
    }
  }
  starts.push_back(block.last + 1);
  return starts;
}

// The line to name where two readings of the unit disagree: a reading's
// refusal, the class line of a block that only one finds, or the first
// line of the first item the two read apart.
size_t FirstDisagreement(const Reading& a, const Reading& b) {
  if (a.refusal || b.refusal) {
    if (a.refusal && b.refusal) return std::min(a.refusal->line(), b.refusal->line());
    return a.refusal ? a.refusal->line() : b.refusal->line();
  }
  if (!a.block || !b.block || a.block->first != b.block->first) {
    const size_t fa = a.block ? a.block->first : SIZE_MAX, fb = b.block ? b.block->first : SIZE_MAX;
    return std::min(fa, fb) - 1;
  }
  const std::vector<size_t> sa = ItemLines(*a.block), sb = ItemLines(*b.block);
  size_t common = a.block->first;
  for (size_t k = 0; k < sa.size() && k < sb.size(); ++k) {
    if (sa[k] != sb[k]) return common;
    common = sa[k];
  }
  if (sa.size() != sb.size()) return common;
  // The same items: what the two read in them differs.
  const DeclarationBlock &x = *a.block, &y = *b.block;
  size_t at = x.size();  // the first item, counted from `first`, they read apart
  const auto differ = [&](const auto& u, const auto& v, const auto& start) {
    for (size_t k = 0; k < u.size() || k < v.size(); ++k) {
      if (k < u.size() && k < v.size() && u[k] == v[k]) continue;
      if (k < u.size()) at = std::min(at, start(u[k]));
      if (k < v.size()) at = std::min(at, start(v[k]));
      return;
    }
  };
  differ(x.name_uses, y.name_uses, [](const auto& use) { return use.first; });
  differ(x.unmovable, y.unmovable, [](const UnmovableItem& item) { return item.start; });
  differ(x.marked, y.marked, [](const MarkedItem& item) { return item.start; });
  return at < x.size() ? x.first + at : x.first - 1;
}

}  // namespace

std::optional<DeclarationBlock> LocateDeclarationBlock(Env& env, const std::string& unit,
                                                       LineSpan lines, const SortOptions& options) {
  const std::optional<FormClass> form =
      options.form_file ? FormClassBeside(env, unit, options) : std::nullopt;
  std::optional<bool> nests = CommentsNestByHead(lines);
  if (!nests && form) nests = CommentsNestByFormFile(form->file);
  if (nests) return LocateReadingAs(lines, form, options, *nests);
  // Nothing tells how the compiler reads comments. Where no comment up to
  // the block's end holds its own opener, nesting reads them the same.
  Reading flat = ReadAs(lines, form, options, false);
  if (flat.block && !flat.block->opener_in_comment) return std::move(flat.block);
  if (flat.block) flat.block->opener_in_comment = false;
  const auto flat_outcome = [&] {
    if (flat.refusal) throw *flat.refusal;
    return std::move(flat.block);
  };
  // Where the two readings come to the same, whichever the compiler's is
  // gives it; the nested one mostly stops at the block, while the unit's
  // `end.` is read to the last line.
  const Reading nested = ReadAs(lines, form, options, true);
  const bool same_refusal = flat.refusal && nested.refusal &&
                            flat.refusal->reason() == nested.refusal->reason() &&
                            flat.refusal->line() == nested.refusal->line();
  const bool same_block = !flat.refusal && !nested.refusal && flat.block == nested.block;
  if (same_refusal || same_block) return flat_outcome();
  if (!CommentsMayNest(lines)) return flat_outcome();
  // The one reading under which the unit's `end.` stands in code, else neither.
  const auto [flat_ends, nested_ends] = ReadsToAnEndBothWays(lines);
  if (flat_ends != nested_ends) {
    if (flat_ends) return flat_outcome();
    if (nested.refusal) throw *nested.refusal;
    return nested.block;
  }
  throw UnsortableBlock(Unsortable::kModes, FirstDisagreement(flat, nested));
}

}  // namespace quorvel
