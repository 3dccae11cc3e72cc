#include "string_list.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>

#include "atomic_file.h"
#include "error.h"
#include "large_array.h"
#include "line_format.h"
#include "line_order.h"

namespace quorvel {
namespace {

// Copies of appended texts are gathered into buffers of this size.
constexpr size_t kArenaSize = 64 * 1024;
// Written files are composed in pieces of this size.
constexpr size_t kWriteBufferSize = 1 << 20;
// Lines to write are read this many at a time (see LineSpan::Fetch).
constexpr size_t kFetchBatch = 64;

}  // namespace

void TStringList::LoadFromFile(Env& env, const std::string& name, FileInfo* info) {
  Clear();
  auto loaded = std::make_shared<Loaded>();
  FileInfo read;
  if (Status status = env.ReadFile(name, &loaded->bytes, &read); !status.ok()) {
    throw CannotOpenFile(name, status.reason());
  }
  if (loaded->bytes.size() != read.size) throw FileChanged(name);
  Split(std::move(loaded), name);
  if (info != nullptr) *info = read;
}

void TStringList::LoadFromText(std::string contents, const std::string& name) {
  Clear();
  auto loaded = std::make_shared<Loaded>();
  loaded->bytes = std::move(contents);
  Split(std::move(loaded), name);
}

void TStringList::Split(std::shared_ptr<Loaded> loaded, const std::string& name) {
  TextExtent extent = FindText(loaded->bytes);
  if (extent.text_after_mark) throw TextAfterEndOfFileMark(name);
  loaded->lines = LineIndex(extent.text);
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
    // The lines are gathered into a buffer by plain copies, read in
    // batches: a sorted block's lines lie scattered over the text.
    std::unique_ptr<char[]> buffer(new char[kWriteBufferSize]);
    size_t used = 0;
    Status status;
    auto put = [&](std::string_view piece) {
      if (piece.empty()) return true;  // perhaps without bytes to point to
      if (used + piece.size() > kWriteBufferSize && used > 0) {
        status = file.Append(std::string_view(buffer.get(), used));
        used = 0;
        if (!status.ok()) return false;
      }
      if (piece.size() >= kWriteBufferSize) {
        status = file.Append(piece);
        return status.ok();
      }
      std::memcpy(buffer.get() + used, piece.data(), piece.size());
      used += piece.size();
      return true;
    };
    std::string_view batch[kFetchBatch];
    for (const LineSpan& part : parts) {
      for (size_t k = 0; k < part.size(); k += kFetchBatch) {
        const size_t count = std::min(kFetchBatch, part.size() - k);
        part.Fetch(
            count, [k](size_t j) { return k + j; }, batch);
        for (size_t j = 0; j < count; ++j) {
          if (!put(batch[j]) || !put(WrittenLineEnd(source, batch[j], ends))) return status;
        }
      }
    }
    if (!put(WrittenTail(source, ends))) return status;
    return used == 0 ? Status() : file.Append(std::string_view(buffer.get(), used));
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
  const size_t count = last - first + 1;
  const LineSpan part = from.Lines().subspan(first, count);
  try {
    if (from.form_ == Form::kLoaded) {
      // Line numbers of `from`, sorted where they are kept.
      IndexArray picks(count, from.Count());
      order.Order(part, picks);
      for (size_t k = 0; k < count; ++k) picks.Set(k, first + picks[k]);
      std::shared_ptr<const Loaded> loaded = from.loaded_;
      Clear();
      loaded_ = std::move(loaded);
      picks_ = std::move(picks);
      form_ = Form::kPicked;
      return;
    }
    IndexArray sorted(count, count);
    order.Order(part, sorted);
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
