#pragma once

// Whether a unit's { } and (* *) comments nest, as its compiler reads them:
// what the directives at its head say, or the kind of its form file.

#include <optional>
#include <string_view>
#include <utility>

#include "pascal/line_span.h"

namespace quorvel {

// Whether comments nest by the directives at the unit's head, before its
// first declaration, where Free Pascal takes them: {$MODE OBJFPC} and
// {$MODE FPC} nest, every other mode does not, and a later {$MODESWITCH
// NESTEDCOMMENTS} (with +, ON or nothing) or its - or OFF form decides over
// the mode. A directive inside {$IFDEF FPC} counts, one inside {$IFNDEF FPC}
// or the {$ELSE} of {$IFDEF FPC} does not. Nothing when the head names
// neither, or when it cannot tell: a mode under any other condition, an
// include ({$I name}) after which no mode is named, or a comment that holds
// its own opener ({ { or (* (*) before the head's end.
std::optional<bool> CommentsNestByHead(LineSpan lines);

// False when no { } comment of `lines` can hold a { and no (* *) comment a
// (*, taking every such byte as code: then comments read the same whether
// they nest or not. True may be wrong; false never is.
bool CommentsMayNest(LineSpan lines);

// True when, with comments that nest or not by `nests`, the code of `lines`
// holds `end .`, as every unit, program and package that compiles ends
// with. False shows that reading is not the compiler's: the unit's end would
// lie in a comment.
bool ReadsToAnEnd(LineSpan lines, bool nests);

// {ReadsToAnEnd(lines, false), ReadsToAnEnd(lines, true)}, reading each line
// once where the two readings stand alike.
std::pair<bool, bool> ReadsToAnEndBothWays(LineSpan lines);

// Whether comments nest by the form file beside the unit: a Lazarus form
// (.lfm, in any letter case) means Free Pascal's objfpc mode, which nests;
// any other (.dfm, .fmx, .xfm) Delphi's, which does not.
bool CommentsNestByFormFile(std::string_view form_file);

}  // namespace quorvel
