// The line list and the block list, and the writers of their lines.
#include "sort/string_list.h"

#include <algorithm>
#include <memory>
#include <span>

#include "sort/atomic_file.h"
#include "sort/error.h"
#include "sort/large_array.h"
#include "sort/line_format.h"
#include "sort/line_order.h"
#include "sort/parallel.h"

namespace quorvel {
namespace {

// Copies of appended texts are gathered into buffers of this size.
constexpr size_t kArenaSize = 64 * 1024;
// Written lines are gathered in pieces of this many lines, several at once.
constexpr size_t kPieceLines = 512;
// A line this long is written from where it lies, not copied.
constexpr size_t kLongLine = 1 << 20;
// Lines to write are asked for ahead: where each lies this many lines
// ahead, then its bytes half as many.
constexpr size_t kReadAhead = 32;

}  // namespace

void TStringList::LoadFromFile(Env& env, const std::string& name, FileInfo* info,
                               std::unique_ptr<FileHold>* hold) {
  Clear();
  auto loaded = std::make_shared<Loaded>();
  FileInfo read;
  Status status = hold ? env.ReadAndHold(name, &loaded->bytes, &read, hold)
                       : env.ReadFile(name, &loaded->bytes, &read);
  if (!status.ok()) {
    throw CannotOpenFile(name, status.reason());
  }
  if (loaded->bytes.size() != read.size) throw FileChanged(name);
  Split(std::move(loaded));
  if (info != nullptr) *info = read;
}

void TStringList::LoadFromText(std::string contents) {
  Clear();
  auto loaded = std::make_shared<Loaded>();
  loaded->bytes = std::move(contents);
  Split(std::move(loaded));
}

void TStringList::Split(std::shared_ptr<Loaded> loaded) {
  TextExtent extent = FindText(loaded->bytes);
  loaded->lines = LineIndex(extent.text);
  text_after_mark_ = extent.text_after_mark;
  source_ = loaded->bytes;
  loaded_ = std::move(loaded);
  form_ = Form::kLoaded;
}

LineSpan TStringList::Lines() const {
  switch (form_) {
    case Form::kLoaded:
      return LineSpan(loaded_->lines);
    case Form::kPicked:
      return LineSpan(loaded_->lines, picks_);
    case Form::kViews:
      break;
  }
  return LineSpan(views_);
}

std::function<Status(WritableFile&)> LinesWriter(std::initializer_list<LineSpan> parts,
                                                 LineEnds ends, std::string_view source) {
  return [parts = std::vector<LineSpan>(parts), ends, source](WritableFile& file) {
    // A sorted block's lines lie scattered over the text, so gathering them
    // is the work: pieces of lines are gathered a round at a time, each into
    // a buffer of its own, several at once, then appended in order.
    std::vector<LineSpan> pieces;
    for (const LineSpan& part : parts) {
      for (size_t at = 0; at < part.size(); at += kPieceLines) {
        pieces.push_back(part.subspan(at, std::min(kPieceLines, part.size() - at)));
      }
    }
    size_t lines = 0;
    for (const LineSpan& part : parts) lines += part.size();
    const size_t mean_line = source.size() / std::max<size_t>(1, lines);
    // Copies the lines of `piece` with their ends into `bytes`, each asked
    // for ahead; false, at once, when a line is too long to copy.
    const auto gather = [&](const LineSpan& piece, std::string& bytes) {
      bytes.clear();
      // Room for a piece of lines of the mean length, and a quarter more:
      // growing by doubling would leave freed buffers in each thread's heap.
      bytes.reserve(std::min(kLongLine, piece.size() * (mean_line + 2) * 5 / 4));
      for (size_t k = 0; k < piece.size(); ++k) {
        if (k + kReadAhead < piece.size()) piece.PrefetchPlace(k + kReadAhead);
        if (k + kReadAhead / 2 < piece.size()) piece.PrefetchText(k + kReadAhead / 2);
        const std::string_view line = piece[k];
        if (line.size() >= kLongLine) return false;
        bytes += line;
        bytes += WrittenLineEnd(source, line, ends);
      }
      return true;
    };
    // Appends data, if any: it may have no bytes to point to.
    const auto append = [&](std::string_view data) {
      return data.empty() ? Status() : file.Append(data);
    };
    // A piece with a line too long to copy goes line by line, from where it lies.
    const auto append_by_line = [&](const LineSpan& piece) {
      for (std::string_view line : piece) {
        Status status = append(line);
        if (status.ok()) status = append(WrittenLineEnd(source, line, ends));
        if (!status.ok()) return status;
      }
      return Status();
    };
    const size_t round = std::min(std::max<size_t>(1, parallel::Workers()), pieces.size());
    std::vector<std::string> buffers(round);
    std::vector<char> gathered(round);  // not vector<bool>: written from several threads
    // Each round gathers on several threads when the text is long, though a
    // round alone holds too few lines to count as much work.
    for (size_t first = 0; first < pieces.size(); first += round) {
      const size_t count = std::min(round, pieces.size() - first);
      parallel::ForEach(count, lines,
                        [&](size_t k) { gathered[k] = gather(pieces[first + k], buffers[k]); });
      for (size_t k = 0; k < count; ++k) {
        Status status = gathered[k] ? append(buffers[k]) : append_by_line(pieces[first + k]);
        if (!status.ok()) return status;
      }
    }
    return append(WrittenTail(source, ends));
  };
}

std::function<Status(WritableFile&)> TStringList::Writer(LineEnds ends) const {
  if (WritesSource(ends)) {
    // The bytes as read are the bytes to write: in one go.
    return [this](WritableFile& file) { return source_.empty() ? Status() : file.Append(source_); };
  }
  return LinesWriter({Lines()}, ends, source_);
}

void TStringList::SaveToFile(Env& env, const std::string& name, const AtomicWrite& how,
                             LineEnds ends) const {
  WriteFileAtomically(env, name, how, Writer(ends));
}

bool TStringList::WritesSource(LineEnds ends) const {
  if (form_ != Form::kLoaded) return false;
  if (ends == LineEnds::kAsRead) return true;
  const LineIndex& lines = loaded_->lines;
  const char* p = source_.data();
  const char* const end = p + source_.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view entry = lines[i];
    if (entry.data() != p) return false;
    p += entry.size();
    if (end - p < 2 || p[0] != '\r' || p[1] != '\n') return false;
    p += 2;
  }
  return p == end;
}

void TStringList::SaveToFile(Env& env, const std::string& name, unsigned mode) const {
  AtomicWrite how;
  how.mode = mode;
  SaveToFile(env, name, how);
}

void TStringList::Put(size_t i, std::string_view text) {
  Unpick();
  views_[i] = Store(text);
}

void TStringList::Put(size_t i, const TStringList& from, size_t j) {
  const std::string_view text = from.Get(j);
  Share(from);
  Unpick();
  views_[i] = text;
}

void TStringList::Append(std::string_view text) {
  Unpick();
  views_.push_back(Store(text));
}

void TStringList::Append(const TStringList& from, size_t i) {
  const std::string_view text = from.Get(i);
  Share(from);
  Unpick();
  views_.push_back(text);
}

void TStringList::Reserve(size_t count) {
  Unpick();
  views_.reserve(count);
}

void TStringList::Sort(const LineOrder& order) {
  Unpick();
  order.Sort(views_);
}

void TStringList::SortFrom(const TStringList& from, size_t first, size_t last,
                           const LineOrder& order) {
  SortFrom(from, first, last, order, {});
}

void TStringList::SortFrom(const TStringList& from, size_t first, size_t last,
                           const LineOrder& order, const std::vector<size_t>& items) {
  const size_t count = last - first + 1;
  const LineSpan part = from.Lines().subspan(first, count);
  try {
    // Which line of the part comes k-th, counted from `first`; kept for a
    // list as loaded, so its bound is that list's.
    const bool loaded_from = from.form_ == Form::kLoaded;
    IndexArray sorted(count, loaded_from ? from.Count() : count);
    if (items.empty()) {
      order.Order(part, sorted);
    } else {
      // The items' first lines are sorted, then each item's lines follow
      // its first.
      IndexArray item_order(items.size(), items.size());
      std::vector<std::string_view> head_views(items.size());
      for (size_t k = 0; k < items.size(); ++k) head_views[k] = part[items[k]];
      order.Order(LineSpan(head_views), item_order);
      size_t at = 0;
      for (size_t k = 0; k < items.size(); ++k) {
        const size_t item = static_cast<size_t>(item_order[k]);
        const size_t end = item + 1 < items.size() ? items[item + 1] : count;
        for (size_t line = items[item]; line < end; ++line) sorted.Set(at++, line);
      }
    }
    if (loaded_from) {
      // Line numbers of `from`, sorted where they are kept.
      for (size_t k = 0; k < count; ++k) sorted.Set(k, first + sorted[k]);
      std::shared_ptr<const Loaded> loaded = from.loaded_;
      Clear();
      loaded_ = std::move(loaded);
      picks_ = std::move(sorted);
      form_ = Form::kPicked;
      return;
    }
    std::vector<std::string_view> views(count);
    for (size_t k = 0; k < count; ++k) views[k] = part[sorted[k]];
    std::vector<std::shared_ptr<const void>> buffers = from.buffers_;
    if (from.loaded_) buffers.push_back(from.loaded_);
    Clear();
    views_ = std::move(views);
    buffers_ = std::move(buffers);
  } catch (...) {
    Clear();
    throw;
  }
}

void TStringList::Clear() {
  form_ = Form::kViews;
  loaded_.reset();
  picks_ = IndexArray();
  views_.clear();
  source_ = {};
  text_after_mark_ = false;
  buffers_.clear();
  arena_.reset();
}

void TStringList::Unpick() {
  if (form_ == Form::kViews) return;
  views_ = Lines().Views();
  Keep(loaded_);
  loaded_.reset();
  picks_ = IndexArray();
  form_ = Form::kViews;
}

void TStringList::Keep(std::shared_ptr<const void> buffer) {
  if (buffer && std::find(buffers_.begin(), buffers_.end(), buffer) == buffers_.end()) {
    buffers_.push_back(std::move(buffer));
  }
}

std::string_view TStringList::Store(std::string_view text) {
  if (text.size() > kArenaSize / 4) {
    // Large texts get a buffer of their own.
    auto own = std::make_shared<const std::string>(text);
    std::string_view stored(*own);
    buffers_.push_back(std::move(own));
    return stored;
  }
  if (!arena_ || arena_->capacity() - arena_->size() < text.size()) {
    arena_ = std::make_shared<std::string>();
    arena_->reserve(kArenaSize);
    buffers_.push_back(arena_);
  }
  // Never beyond the reserved capacity, so earlier entries never move.
  size_t start = arena_->size();
  arena_->append(text);
  return std::string_view(arena_->data() + start, text.size());
}

void TStringList::Share(const TStringList& from) {
  if (&from == this) return;
  for (const std::shared_ptr<const void>& buffer : from.buffers_) Keep(buffer);
  Keep(from.loaded_);
}

}  // namespace quorvel
