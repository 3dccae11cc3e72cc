// quorvel-sort's option table: what its rows promise the parser, the project
// file and --like-window.
#include "cli/option_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace quorvel {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A choice is made both ways on the command line, and a project file's key
// is the name of the flag that turns its option on.
TEST(OptionTable, EachChoiceHasAFlagEachWayAndEachKeyIsAFlagTurningItOn) {
  for (const OptionSpec& o : kOptions) {
    if (o.choice) {
      ASSERT_EQ(o.FlagCount(), 2u) << o.flags[0].name;
      EXPECT_NE(o.flags[0].on, o.flags[1].on) << o.flags[0].name;
      EXPECT_NE(o.sorts, nullptr) << o.flags[0].name;
      EXPECT_EQ(o.flags[0].apply, nullptr) << o.flags[0].name;
    }
    if (!o.key) continue;
    EXPECT_TRUE(o.choice || (o.list && o.key_takes)) << o.key;
    const Flag* named = nullptr;
    for (size_t k = 0; k < o.FlagCount(); ++k) {
      if (std::string(o.flags[k].name) == o.key) named = &o.flags[k];
    }
    ASSERT_NE(named, nullptr) << o.key;
    EXPECT_TRUE(named->on) << o.key;
  }
}

// Whatever the command line and the project file choose, --like-window sorts
// as the window does, which is the run's own defaults.
TEST(OptionTable, LikeWindowSortsAsTheWindowWhateverElseIsChosen) {
  const SortOptions window;
  SortChoices chosen;
  for (const OptionSpec& o : kOptions) {
    if (o.choice) chosen.*o.choice = !o.window.on;
  }
  chosen.ancestors = std::vector<std::string>{"TFrame"};
  for (const SortChoices& project : {SortChoices{}, chosen}) {
    const SortOptions o = ResolveOptions(chosen, project, true);
    EXPECT_EQ(o.natural, window.natural);
    EXPECT_EQ(o.grouping, window.grouping);
    EXPECT_EQ(o.keep_line_ends, window.keep_line_ends);
    EXPECT_EQ(o.backup, window.backup);
    EXPECT_EQ(o.form_file, window.form_file);
    EXPECT_THAT(o.ancestors, IsEmpty());
  }
  // Without it, the same choices are obeyed.
  const SortOptions o = ResolveOptions(chosen, {});
  EXPECT_NE(o.grouping, window.grouping);
  EXPECT_NE(o.backup, window.backup);
  EXPECT_THAT(o.ancestors, ElementsAre("TFrame"));
}

}  // namespace
}  // namespace quorvel
