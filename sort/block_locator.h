#pragma once

// Which declaration block of a unit is sorted, and the warnings of form
// files passed over.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "env/env.h"
#include "pascal/declaration_block.h"
#include "pascal/line_span.h"
#include "sort/sort_options.h"

namespace quorvel {

// Finds the declaration block of the unit `unit`, whose lines are `lines`:
// - with options.form_file, the block of the class that the first form file
//   beside the unit with a readable header names (FindFormFiles,
//   FormClassName), when the unit declares that class (FindClassLine);
// - otherwise, with options.ancestors, the block of the first class derived
//   from one of them (FindClassLineDerivedFrom);
// - otherwise, and when neither finds its class line, FindDeclarationBlock.
// A class line once found decides: its block may be nothing. Comments nest
// as CommentsNestByHead says, else as the form file's kind does
// (CommentsNestByFormFile); where neither tells, the one way the unit's
// `end.` stands in code (ReadsToAnEnd), else both ways, UnsortableBlock(kModes)
// thrown when the two blocks differ. Throws
// UnsortableBlock as FindDeclarationBlock does. A form file
// that cannot be read or holds no header goes to options.warn and is passed
// over. Reads through `env` only.
std::optional<DeclarationBlock> LocateDeclarationBlock(Env& env, const std::string& unit,
                                                       LineSpan lines, const SortOptions& options);

}  // namespace quorvel
