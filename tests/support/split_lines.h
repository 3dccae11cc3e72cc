#pragma once

// A text's lines as views, for tests and the fuzzer, which compare lists of
// lines; the core keeps lines as a LineIndex.

#include <string_view>
#include <vector>

#include "pascal/line_index.h"
#include "pascal/line_span.h"

namespace quorvel::testing {

// The lines of `text` as LineIndex splits them (CR LF, a lone LF or a lone
// CR ends a line; no empty last line after a last line end), as views into
// `text`.
inline std::vector<std::string_view> SplitLines(std::string_view text) {
  return LineSpan(LineIndex(text)).Views();
}

}  // namespace quorvel::testing
