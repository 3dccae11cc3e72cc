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

}  // namespace

void TStringList::LoadFromFile(Env& env, const std::string& name, FileInfo* info) {
  Clear();
  auto contents = std::make_shared<std::string>();
  FileInfo read;
  if (Status status = env.ReadFile(name, contents.get(), &read); !status.ok()) {
    throw CannotOpenFile(name, status.reason());
  }
  if (contents->size() != read.size) throw FileChanged(name);
  Split(std::move(contents), name);
  if (info != nullptr) *info = read;
}

void TStringList::LoadFromText(std::string contents, const std::string& name) {
  Clear();
  Split(std::make_shared<std::string>(std::move(contents)), name);
}

void TStringList::Split(std::shared_ptr<std::string> contents, const std::string& name) {
  TextExtent extent = FindText(*contents);
  if (extent.text_after_mark) throw TextAfterEndOfFileMark(name);
  entries_ = SplitLines(extent.text);
  source_ = *contents;
  as_loaded_ = true;
  buffers_.push_back(std::move(contents));
}

void SaveLinesToFile(Env& env, const std::string& name, const AtomicWrite& how,
                     std::initializer_list<std::span<const std::string_view>> parts, LineEnds ends,
                     std::string_view source) {
  WriteFileAtomically(env, name, how, [parts, ends, source](WritableFile& file) {
    // The lines are gathered into a buffer by plain copies, each asked for
    // ahead: a sorted block's lines lie scattered over the text.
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
    for (std::span<const std::string_view> part : parts) {
      for (size_t k = 0; k < part.size(); ++k) {
        if (k + 8 < part.size()) __builtin_prefetch(part[k + 8].data());
        if (!put(part[k]) || !put(WrittenLineEnd(source, part[k], ends))) return status;
      }
    }
    if (!put(WrittenTail(source, ends))) return status;
    return used == 0 ? Status() : file.Append(std::string_view(buffer.get(), used));
  });
}

void TStringList::SaveToFile(Env& env, const std::string& name, const AtomicWrite& how,
                             LineEnds ends) const {
  if (WritesSource(ends)) {
    // The bytes as read are the bytes to write: in one go.
    WriteFileAtomically(env, name, how, [this](WritableFile& file) {
      return source_.empty() ? Status() : file.Append(source_);
    });
    return;
  }
  SaveLinesToFile(env, name, how, {entries_}, ends, source_);
}

bool TStringList::WritesSource(LineEnds ends) const {
  if (!as_loaded_) return false;
  if (ends == LineEnds::kAsRead) return true;
  const char* p = source_.data();
  const char* const end = p + source_.size();
  for (std::string_view entry : entries_) {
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
  as_loaded_ = false;
  entries_[i] = Store(text);
}

void TStringList::Put(size_t i, const TStringList& from, size_t j) {
  as_loaded_ = false;
  Share(from);
  entries_[i] = from.entries_[j];
}

void TStringList::Append(std::string_view text) {
  as_loaded_ = false;
  entries_.push_back(Store(text));
}

void TStringList::Append(const TStringList& from, size_t i) {
  as_loaded_ = false;
  Share(from);
  entries_.push_back(from.entries_[i]);
}

void TStringList::Sort(const LineOrder& order) {
  as_loaded_ = false;
  order.Sort(entries_);
}

void TStringList::SortFrom(const TStringList& from, size_t first, size_t last,
                           const LineOrder& order) {
  Clear();
  Share(from);
  const size_t count = last - first + 1;
  entries_.reserve(count);
  AdviseHugePages(entries_.data(), entries_.capacity() * sizeof(std::string_view));
  entries_.resize(count);
  try {
    order.SortInto(std::span(from.entries_).subspan(first, count), entries_);
  } catch (...) {
    Clear();
    throw;
  }
}

void TStringList::Clear() {
  as_loaded_ = false;
  entries_.clear();
  source_ = {};
  buffers_.clear();
  arena_.reset();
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
  for (const Buffer& buffer : from.buffers_) {
    if (std::find(buffers_.begin(), buffers_.end(), buffer) == buffers_.end()) {
      buffers_.push_back(buffer);
    }
  }
}

}  // namespace quorvel
