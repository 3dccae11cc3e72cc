#pragma once

// The string list behind the line list and the block list, and the writer
// of lines to a file.

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sort/atomic_file.h"
#include "sort/env.h"
#include "sort/index_array.h"
#include "sort/line_format.h"
#include "sort/line_index.h"
#include "sort/line_span.h"

namespace quorvel {

class LineOrder;

// What writes the lines of `parts`, in order, each followed by its line end
// by `ends` (CR LF by default; no lines give an empty file), to a file, for
// WriteFileAtomically or PreparedFile::Fill; ends as read and the tail come
// from `source` (see WrittenLineEnd and WrittenTail). The lines must stay
// while it is used.
std::function<Status(WritableFile&)> LinesWriter(std::initializer_list<LineSpan> parts,
                                                 LineEnds ends = LineEnds::kCrLf,
                                                 std::string_view source = {});

// An ordered list of texts (entries), kept in the order they were added.
// Entries are immutable shared text, like reference-counted strings: copying
// an entry from another list shares its bytes instead of copying them. Any
// entry may hold any bytes, NUL included, and be of any length.
//
// A list as loaded keeps its lines as a LineIndex (4 bytes a line), and a
// list that SortFrom made from one keeps line numbers (4 bytes an entry);
// the first change to either gives it a view of its own for each entry.
class TStringList {
 public:
  TStringList() = default;
  TStringList(const TStringList&) = delete;
  TStringList& operator=(const TStringList&) = delete;

  // Empties the list, then appends the lines of the file `name` by the
  // reading rules (see line_format.h), and sets *info, if given, to what the
  // open file said of itself. Throws CannotOpenFile(name) when the file
  // cannot be read, FileChanged(name) when it grew or shrank while it was
  // read; the list is then empty. With `hold`, reads through
  // Env::ReadAndHold and sets *hold to its hold on the file.
  void LoadFromFile(Env& env, const std::string& name, FileInfo* info = nullptr,
                    std::unique_ptr<FileHold>* hold = nullptr);

  // Empties the list, then appends the lines of `contents` by the reading
  // rules, as LoadFromFile does for a file's.
  void LoadFromText(std::string contents);

  // True when the bytes last loaded hold text after an end-of-file mark
  // (see FindText): the lines end at the mark, and only writing with line
  // ends as read keeps what follows it.
  bool TextAfterMark() const { return text_after_mark_; }

  // The bytes the list was last loaded from, whole (an end-of-file padding
  // included); empty before the first load.
  std::string_view Source() const { return source_; }

  // Replaces the file `name` with every entry followed by its line end by
  // `ends` (CR LF by default, or as read from Source(); an empty list gives
  // an empty file), atomically, as `how` says. See WriteFileAtomically for
  // links, owners and failures.
  void SaveToFile(Env& env, const std::string& name, const AtomicWrite& how,
                  LineEnds ends = LineEnds::kCrLf) const;
  // What writes every entry followed by its line end by `ends`, as
  // SaveToFile does, for WriteFileAtomically or PreparedFile::Fill. The list
  // must not change while it is used.
  std::function<Status(WritableFile&)> Writer(LineEnds ends = LineEnds::kCrLf) const;
  // The same with permission bits `mode`; a link at `name` is replaced.
  void SaveToFile(Env& env, const std::string& name, unsigned mode) const;

  // The number of entries.
  size_t Count() const { return Lines().size(); }

  // Entry i (i < Count()), whole. Valid until the entry is replaced or the
  // list is emptied or destroyed.
  std::string_view Get(size_t i) const { return Lines()[i]; }

  // All entries, in order; valid until the list changes.
  LineSpan Lines() const;

  // When SortFrom made this list from a list as loaded: for each entry, the
  // index of its line in that list. Otherwise nullptr.
  const IndexArray* Picks() const { return form_ == Form::kPicked ? &picks_ : nullptr; }

  // Replaces the text of entry i (i < Count()) with a copy of text.
  void Put(size_t i, std::string_view text);
  // Replaces the text of entry i with entry j of `from`, sharing its bytes.
  void Put(size_t i, const TStringList& from, size_t j);

  // Adds a copy of text as the last entry.
  void Append(std::string_view text);
  // Adds entry i of `from` as the last entry, sharing its bytes.
  void Append(const TStringList& from, size_t i);

  // Makes room for `count` entries in all, so that appending up to that
  // many allocates nothing further for the list itself.
  void Reserve(size_t count);

  // Puts the entries in ascending order by `order`. Entries that compare
  // equal keep their order; fewer than two entries stay unchanged.
  void Sort(const LineOrder& order);

  // Makes the entries first to last of `from` (first <= last < from.Count())
  // this list's entries, in ascending order by `order`, sharing their bytes;
  // entries that compare equal keep their order. From a list as loaded, the
  // entries are kept as line numbers (see Picks), and the sort needs little
  // memory beside them. Throws what `order` throws; the list is then empty.
  void SortFrom(const TStringList& from, size_t first, size_t last, const LineOrder& order);
  // The same for items of lines: items[k] is where item k starts, counted
  // from `first`, ascending from 0. Items move whole, ordered by their
  // first lines; items whose first lines compare equal keep their order.
  // Empty `items`: each line is an item.
  void SortFrom(const TStringList& from, size_t first, size_t last, const LineOrder& order,
                const std::vector<size_t>& items);

  // Removes every entry.
  void Clear();

 private:
  // What Split keeps of a load: the bytes read and their lines.
  struct Loaded {
    std::string bytes;
    LineIndex lines;
  };
  // How the entries are held.
  enum class Form {
    kViews,   // views_, one for each entry
    kLoaded,  // the lines of loaded_, as loaded
    kPicked,  // line picks_[k] of loaded_ as entry k
  };

  // Makes the lines of `loaded->bytes` the entries.
  void Split(std::shared_ptr<Loaded> loaded);
  // Gives every entry a view of its own (Form::kViews), for a change.
  void Unpick();
  // Stores a copy of text in this list's buffers and returns it.
  std::string_view Store(std::string_view text);
  // Makes this list keep every buffer of `from` alive.
  void Share(const TStringList& from);
  // Keeps `buffer` alive as long as this list holds entries.
  void Keep(std::shared_ptr<const void> buffer);
  // True when writing the entries by `ends` gives Source() back, byte for
  // byte: they are the lines as loaded, and either keep their ends or all
  // had CR LF, the last one too, with nothing after it.
  bool WritesSource(LineEnds ends) const;

  Form form_ = Form::kViews;
  std::shared_ptr<const Loaded> loaded_;              // with kLoaded and kPicked
  IndexArray picks_;                                  // with kPicked
  std::vector<std::string_view> views_;               // with kViews
  std::string_view source_;                           // what the list was loaded from
  bool text_after_mark_ = false;                      // see TextAfterMark
  std::vector<std::shared_ptr<const void>> buffers_;  // the bytes views_ point into
  std::shared_ptr<std::string> arena_;                // the buffer Store is filling, if any
};

}  // namespace quorvel
