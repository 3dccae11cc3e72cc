#include "string_list.h"

#include <algorithm>
#include <cstring>

#include "atomic_file.h"
#include "error.h"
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
  buffers_.push_back(std::move(contents));
}

void SaveLinesToFile(Env& env, const std::string& name, const AtomicWrite& how,
                     std::initializer_list<std::span<const std::string_view>> parts, LineEnds ends,
                     std::string_view source) {
  WriteFileAtomically(env, name, how, [parts, ends, source](WritableFile& file) {
    std::string buffer;
    buffer.reserve(kWriteBufferSize);
    for (std::span<const std::string_view> part : parts) {
      for (std::string_view entry : part) {
        const std::string_view end = WrittenLineEnd(source, entry, ends);
        if (buffer.size() + entry.size() + end.size() > kWriteBufferSize && !buffer.empty()) {
          if (Status status = file.Append(buffer); !status.ok()) return status;
          buffer.clear();
        }
        if (entry.size() >= kWriteBufferSize) {
          Status status = file.Append(entry);
          if (status.ok()) status = file.Append(end);
          if (!status.ok()) return status;
          continue;
        }
        buffer += entry;
        buffer += end;
      }
    }
    buffer += WrittenTail(source, ends);
    return buffer.empty() ? Status() : file.Append(buffer);
  });
}

void TStringList::SaveToFile(Env& env, const std::string& name, const AtomicWrite& how,
                             LineEnds ends) const {
  SaveLinesToFile(env, name, how, {entries_}, ends, source_);
}

void TStringList::SaveToFile(Env& env, const std::string& name, unsigned mode) const {
  AtomicWrite how;
  how.mode = mode;
  SaveToFile(env, name, how);
}

void TStringList::Put(size_t i, std::string_view text) { entries_[i] = Store(text); }

void TStringList::Put(size_t i, const TStringList& from, size_t j) {
  Share(from);
  entries_[i] = from.entries_[j];
}

void TStringList::Append(std::string_view text) { entries_.push_back(Store(text)); }

void TStringList::Append(const TStringList& from, size_t i) {
  Share(from);
  entries_.push_back(from.entries_[i]);
}

void TStringList::Sort(const LineOrder& order) { order.Sort(entries_); }

void TStringList::Clear() {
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
