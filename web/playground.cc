// The core's sort run for the playground page, exported to JavaScript: a
// unit's bytes in, sorted from memory as quorvel-sort sorts standard input,
// and the bytes, or the message, out.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "cli/project_file.h"
#include "env/error.h"
#include "sort/sort_options.h"
#include "sort/sort_run.h"

namespace quorvel {
namespace {

// The bits of a sort's `rules`.
constexpr int kCommandLineDefaults = 1;  // quorvel-sort's defaults; else the window's rule
constexpr int kNatural = 2;              // --natural (with quorvel-sort's defaults only)
constexpr int kWholeBlock = 4;           // --sort-whole-block (likewise)

// What a sort gave, until the next.
// kRewritten: the lines stay in order, but their ends or the tail change.
enum Outcome : int { kSorted = 0, kRewritten = 1, kInOrder = 2, kNoBlock = 3, kFailed = 4 };
struct Result {
  std::string text;     // the unit as written, or as read when there is no block or a failure
  std::string message;  // the failure's message, as quorvel-sort words it (without its name)
  int line = 0;         // the line a refusal names, counting from 1; 0 for none
};
Result result;

// The options of `rules`: the window's (SortFormUnit's defaults, as
// quorvel-sort --like-window takes them), or quorvel-sort's own defaults
// with no project file. No form file is read: a page has no files, and the
// Env (env_wasm.cc) finds none.
SortOptions OptionsOf(int rules) {
  SortOptions options;
  if (rules & kCommandLineDefaults) {
    SortChoices choices;
    if (rules & kNatural) choices.natural = true;
    if (rules & kWholeBlock) choices.whole_block = true;
    options = ResolveOptions(choices, SortChoices{});
  }
  return options;
}

// The line that `message`, "NAME:LINE: ...", names; 0 when it names none.
int LineNamed(const std::string& message, const std::string& name) {
  if (message.compare(0, name.size() + 1, name + ":") != 0) return 0;
  int line = 0;
  for (size_t k = name.size() + 1; k < message.size() && message[k] >= '0' && message[k] <= '9';
       ++k) {
    line = line * 10 + (message[k] - '0');
  }
  return line;
}

}  // namespace
}  // namespace quorvel

extern "C" {

// Sorts the unit of `size` bytes at `bytes`, named `name` (UTF-8) in
// messages, by `rules` (the bits above). Returns the outcome; the result's
// parts are read with the functions below until the next call.
int quorvel_sort(const char* bytes, size_t size, const char* name, int rules) {
  using namespace quorvel;
  result = Result{};
  try {
    SortRun run(std::string(bytes, size), name, OptionsOf(rules));
    result.text = run.NewText();
    if (!run.HasBlock()) return kNoBlock;
    if (run.ChangesOrder()) return kSorted;
    return run.ChangesText() ? kRewritten : kInOrder;
  } catch (const std::exception& e) {
    result.text.assign(bytes, size);
    result.message = std::string(e.what()) + ".";
    result.line = LineNamed(e.what(), name);
    return kFailed;
  }
}

// The unit as the last sort wrote it, and its size in bytes.
const char* quorvel_text() { return quorvel::result.text.data(); }
size_t quorvel_text_size() { return quorvel::result.text.size(); }

// The last sort's failure, as quorvel-sort says it after "quorvel-sort: "
// (UTF-8), and the line it names (0 for none).
const char* quorvel_message() { return quorvel::result.message.c_str(); }
int quorvel_line() { return quorvel::result.line; }

}  // extern "C"
