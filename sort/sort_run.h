#pragma once

// A sort run of a unit: read, its block found and sorted; and a run that
// then writes its backup and the unit.

#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "env/env.h"
#include "order/block_order.h"
#include "pascal/declaration_block.h"
#include "pascal/line_format.h"
#include "pascal/line_span.h"
#include "pascal/unit_text.h"
#include "sort/line_writers.h"
#include "sort/sort_options.h"
#include "sort/unit_writer.h"

namespace quorvel {

// One sort run: the unit as read (the line list), and its declaration
// block with the order of its lines once sorted (the block list), for
// checks, diffs and standard input; a WritingRun holds one to write. It
// lives as long as the run.
class SortRun {
 public:
  // Reads `file_name` and sorts its block, if it has one. The run and its
  // messages take the name as the system resolves it (ResolvedName: "u.pas."
  // is u.pas on Windows). Throws CannotOpenFile, FileChanged (the file grew
  // or shrank while it was read), BlockRefused (sorting would break the
  // unit), TextAfterEndOfFileMark (a block, text after an end-of-file mark,
  // and line ends not kept), LineTooLongToSort or OutOfMemory.
  SortRun(const std::string& file_name, const SortOptions& options);

  // Reads the unit from `contents` instead, naming it `file_name` in
  // messages. Throws BlockRefused, TextAfterEndOfFileMark,
  // LineTooLongToSort or OutOfMemory as above.
  SortRun(std::string contents, const std::string& file_name, const SortOptions& options);

  // Asks a run to find its block and leave the sort to Sort().
  struct Unsorted {};
  // As the constructor above, but the block is only found, for a caller
  // that begins work of its own before Sort() (WritingRun: the backup).
  // Throws as that one does, but for what Sort() throws.
  SortRun(std::string contents, const std::string& file_name, const SortOptions& options, Unsorted);

  // Sorts the block found, if there is one and it is not sorted yet. Throws
  // BlockRefused, LineTooLongToSort, CannotLoadIcu or OutOfMemory.
  void Sort();

  // True when a block was found and waits for Sort().
  bool Found() const { return found_.has_value(); }

  // True when the unit has a usable declaration block, sorted.
  bool HasBlock() const { return order_.has_value(); }

  // The unit's name, as the system resolves it.
  const std::string& Name() const { return file_name_; }

  // The unit's lines as read.
  LineSpan Lines() const { return LineSpan(unit_.lines()); }

  // The unit's bytes as read, whole.
  std::string_view Source() const { return unit_.bytes(); }

  // The bytes the unit gets written with: the sorted lines with their line
  // ends (see SortOptions::keep_line_ends), or Source() when there is no
  // block. Throws OutOfMemory.
  std::string NewText() const;

  // What writes the unit's lines as read, ended as Ends() says (its backup),
  // and, with a block, what writes NewText() (the unit). Each is used while
  // the run lives.
  FileProducer WritesAsRead() const;
  FileProducer WritesNewText() const;

  // Appends NewText() to `file` without making it whole first: Source() as
  // it lies when there is no block. The first failure of `file`, if any.
  // Throws OutOfMemory.
  Status WriteNewText(WritableFile& file) const;

  // True when NewText() differs from Source().
  bool ChangesText() const;

  // How NewText() and a write end each line: as read, or with CR LF.
  LineEnds Ends() const { return keep_line_ends_ ? LineEnds::kAsRead : LineEnds::kCrLf; }

  // For each line of the unit with its block sorted, the index in Lines() of
  // the line it is: a permutation, the identity outside the block.
  std::vector<size_t> SortedIndexes() const;

  // True when sorting moves a line.
  bool ChangesOrder() const;

  // The first line, counted from 0, whose place the sort gives to a line of
  // other bytes; nothing when sorting moves no line.
  std::optional<size_t> FirstMovedLine() const;

 private:
  // Finds the block of the lines read and refuses what cannot be sorted;
  // opens ICU meanwhile when the sort may need it.
  void Locate(const SortOptions& options);

  std::string file_name_;
  bool keep_line_ends_;
  bool natural_;
  Grouping grouping_;
  Env& env_;
  UnitText unit_;
  std::optional<DeclarationBlock> found_;  // the block, until it is sorted
  std::optional<BlockOrder> order_;        // the block, sorted
  // ICU's collator being opened ahead of the sort (see Locate).
  std::future<void> icu_opened_;
};

// A sort run meant to write, and the writer of its unit: the unit is held
// from its read until it is replaced, and its backup is written beside the
// sort (see StartWrite, UnitWriter).
class WritingRun {
 public:
  // Reads, holds and sorts `file_name` as SortRun does, beginning its write
  // once the block is found. Throws what SortRun throws.
  WritingRun(const std::string& file_name, const SortOptions& options);

  // As SortRun's: the run is the unit as read and sorted.
  bool HasBlock() const { return run_.HasBlock(); }
  bool ChangesText() const { return run_.ChangesText(); }
  bool ChangesOrder() const { return run_.ChangesOrder(); }
  LineSpan Lines() const { return run_.Lines(); }

  // Writes the unit as read to its backup, then the sorted unit over the
  // unit (see UnitWriter::Write, which says what it throws), and returns
  // true; false, writing nothing, when the unit has no block or the run was
  // written before. Lines() stays the unit as read. Consumes the run.
  bool Write() &&;

 private:
  FileInfo info_;                   // the unit as it was read
  std::unique_ptr<FileHold> hold_;  // on the unit, from its read until it is replaced
  SortRun run_;
  std::unique_ptr<UnitWriter> writer_;  // with a block, until it writes
};

}  // namespace quorvel
