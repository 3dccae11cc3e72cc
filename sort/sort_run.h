#pragma once

// One sort run of a unit: its line list and block list, and their writing.

#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sort/declaration_block.h"
#include "sort/env.h"
#include "sort/sort_options.h"
#include "sort/string_list.h"

namespace quorvel {

// One sort run: the unit's lines (the line list) and its declaration block,
// sorted (the block list). Both lists live as long as the run.
class SortRun {
 public:
  // Reads `file_name` and sorts its block, if it has one; with
  // `options.will_write`, holds the unit from the read until Write() replaces
  // it (see Env::ReadAndHold). The run, its backup and its messages take the
  // name as the system resolves it (ResolvedName: "u.pas." is u.pas on
  // Windows). Throws CannotOpenFile, FileChanged (the file grew or shrank
  // while it was read), BlockRefused (sorting would break the unit),
  // TextAfterEndOfFileMark (a block, text after an end-of-file mark, and line
  // ends not kept), LineTooLongToSort or OutOfMemory.
  SortRun(const std::string& file_name, const SortOptions& options);

  // Reads the unit from `contents` instead, naming it `file_name` in
  // messages. Such a run cannot Write(). Throws BlockRefused,
  // TextAfterEndOfFileMark, LineTooLongToSort or OutOfMemory as above.
  SortRun(std::string contents, const std::string& file_name, const SortOptions& options);

  // True when the unit has a usable declaration block.
  bool HasBlock() const { return block_range_.has_value(); }

  // The unit's lines as read.
  LineSpan Lines() const { return lines_.Lines(); }

  // The unit's bytes as read, whole.
  std::string_view Source() const { return lines_.Source(); }

  // The bytes Write() gives the unit: the sorted lines with their line ends
  // (see SortOptions::keep_line_ends), or Source() when there is no block.
  // Throws OutOfMemory.
  std::string NewText() const;

  // True when NewText() differs from Source().
  bool ChangesText() const;

  // How NewText() and Write() end each line: as read, or with CR LF.
  LineEnds Ends() const;

  // For each line of the unit with its block sorted, the index in Lines() of
  // the line it is: a permutation, the identity outside the block.
  std::vector<size_t> SortedIndexes() const;

  // True when sorting moves a line.
  bool ChangesOrder() const;

  // Writes the unit as read to its backup (a link there is replaced; unless
  // SortOptions::backup is off), then the sorted unit over the unit (through
  // a link there). Both get the
  // unit's permission bits, ACL and extended attributes and, where allowed,
  // its owner and group (warnings go to SortOptions::warn). Lines() stays
  // the unit as read. Needs HasBlock(); once only (std::logic_error).
  //
  // Throws, before writing anything: std::logic_error for a run read from a
  // buffer; CannotBackUpOntoItself (with a backup); CannotCreateFile
  // (the unit is read-only to this process); HasOtherHardLinks. Then what
  // TStringList::SaveToFile throws; FileChanged when the unit is no longer
  // the file that was read when it would be replaced, which leaves the unit
  // as the other program left it and the new backup holding the text as
  // read (the earlier backup, when the hold showed a write before the
  // backup went into place); OutOfMemory, which leaves the unit as it was.
  void Write();

 private:
  // Finds and sorts the block of the lines read; with `options.will_write`,
  // starts writing the backup first.
  void SortBlock(const SortOptions& options);
  // Write(), but for its checks and its out-of-memory report.
  void WriteBoth();
  // Why Write() must refuse to replace the unit, with `backup` as its backup
  // name; null when it may go ahead.
  std::exception_ptr WriteRefusal(const std::string& backup) const;
  // What writes the unit with its block sorted (needs HasBlock()): what
  // Write() gives the unit and NewText() returns.
  std::function<Status(WritableFile&)> SortedWriter() const;
  // How the backup and the unit get the unit's permission bits and owner.
  AtomicWrite HowToWrite() const;
  // Creates the backup's temporary file here and fills it with the unit as
  // read on a thread of its own; a failure to create it is kept for Write().
  void StartBackup(const std::string& backup);

  std::string file_name_;
  bool keep_line_ends_;
  bool backup_;
  bool from_file_;
  Env& env_;
  std::function<void(const std::string&)> warn_;
  TStringList lines_;
  TStringList block_;
  std::optional<DeclarationBlock> block_range_;
  FileInfo unit_info_;              // the unit as it was read
  std::unique_ptr<FileHold> hold_;  // on the unit, from its read until it is replaced
  bool written_ = false;
  // The backup, from when it is begun (see StartBackup) until Write() puts
  // it in place, or the run goes and removes it.
  std::unique_ptr<PreparedFile> backup_file_;
  std::exception_ptr backup_failure_;  // why the backup could not be begun
  // ICU's collator being opened ahead of the sort (see SortBlock).
  std::future<void> icu_opened_;
  // The backup being filled on a thread of its own; last, so that it is
  // done before the rest goes.
  std::future<void> backup_filled_;
};

}  // namespace quorvel
