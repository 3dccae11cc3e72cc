// The unit as read: its bytes split into lines.
#include "pascal/unit_text.h"

#include <utility>

#include "pascal/line_format.h"
#include "pascal/line_span.h"

namespace quorvel {

UnitText::UnitText(std::string bytes)
    : bytes_(std::make_unique<const std::string>(std::move(bytes))) {
  const TextExtent extent = FindText(*bytes_);
  lines_ = LineIndex(extent.text);
  text_after_mark_ = extent.text_after_mark;
  ascii_ = IsAsciiText(*bytes_);
  encoding_ = ascii_ ? TextEncoding::kUtf8 : DetectEncoding(LineSpan(lines_));
}

}  // namespace quorvel
