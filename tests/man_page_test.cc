// quorvel-sort's manual page against its option table: every flag and
// project file key described, each default as the table has it, and the
// options --like-window settles.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "cli/option_table.h"

namespace quorvel {
namespace {

std::string ManPage() {
  std::ifstream in(QUORVEL_MAN_PAGE_SOURCE);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The text from the line `heading` to the next blank line.
std::string Paragraph(const std::string& page, const std::string& heading) {
  const size_t start = page.find("\n" + heading + "\n");
  if (start == std::string::npos) return "";
  return page.substr(start + 1, page.find("\n\n", start + 1) - start - 1);
}

TEST(ManPage, DescribesEveryFlagOfTheTable) {
  const std::string page = ManPage();
  ASSERT_NE(page.find("# OPTIONS"), std::string::npos);
  for (const FlagOf& f : kFlags) {
    EXPECT_NE(page.find(std::string("*--") + f.flag->name + "*"), std::string::npos)
        << f.flag->name;
    if (f.flag->short_name) {
      EXPECT_NE(page.find(std::string("*-") + f.flag->short_name + "*"), std::string::npos)
          << f.flag->short_name;
    }
  }
}

// The project file's section shows every key, a choice with its default.
TEST(ManPage, ShowsEveryProjectKeyWithItsDefault) {
  const std::string page = ManPage();
  const size_t at = page.find("# PROJECT FILE");
  ASSERT_NE(at, std::string::npos);
  const std::string section = page.substr(at, page.find("\n# ", at + 1) - at);
  for (const OptionSpec& o : kOptions) {
    if (!o.key) continue;
    EXPECT_NE(section.find(std::string("*") + o.key + "*"), std::string::npos) << o.key;
    const std::string example = std::string("\n") + o.key + " = ";
    EXPECT_NE(section.find(example), std::string::npos) << o.key;
    if (o.choice) {
      EXPECT_NE(section.find(example + (o.default_on ? "true\n" : "false\n")), std::string::npos)
          << o.key;
    }
  }
}

// An option's paragraph names its value's default as the table has it:
// "*auto* (the default" or "3 by default".
TEST(ManPage, NamesEachValuesDefault) {
  const std::string page = ManPage();
  for (const FlagOf& f : kFlags) {
    const char* value = f.option->value.default_value;
    if (!value) continue;
    // The heading: "*--color*[=_WHEN_]", or "*-U* _N_, *--unified*=_N_".
    const std::string heading = f.flag->short_name ? std::string("\n*-") + f.flag->short_name + "* "
                                                   : std::string("\n*--") + f.flag->name + "*";
    const size_t at = page.find(heading);
    ASSERT_NE(at, std::string::npos) << f.flag->name;
    std::string paragraph = page.substr(at, page.find("\n\n", at + 1) - at);
    std::replace(paragraph.begin(), paragraph.end(), '\n', ' ');
    std::replace(paragraph.begin(), paragraph.end(), '\t', ' ');
    paragraph.erase(std::unique(paragraph.begin(), paragraph.end(),
                                [](char a, char b) { return a == ' ' && b == ' '; }),
                    paragraph.end());
    const bool named =
        paragraph.find(std::string("*") + value + "* (the default") != std::string::npos ||
        paragraph.find(std::string(" ") + value + " by default") != std::string::npos;
    EXPECT_TRUE(named) << paragraph;
  }
}

// --like-window's text lists, by the flag that turns each on, exactly the
// options the table says it settles.
TEST(ManPage, NamesTheOptionsLikeWindowSettles) {
  const std::string paragraph = Paragraph(ManPage(), "*--like-window*");
  const std::string lead = "the options\n\tit settles (";
  const size_t open = paragraph.find(lead);
  ASSERT_NE(open, std::string::npos) << paragraph;
  const std::string list = paragraph.substr(open, paragraph.find(')', open) - open);
  std::set<std::string> named;
  for (size_t at = list.find("*--"); at != std::string::npos; at = list.find("*--", at + 1)) {
    named.insert(list.substr(at + 3, list.find('*', at + 3) - at - 3));
  }
  std::set<std::string> settled;
  for (const OptionSpec& o : kOptions) {
    if (!o.window.settles) continue;
    settled.insert(o.FlagCount() == 2 && !o.flags[0].on ? o.flags[1].name : o.flags[0].name);
  }
  EXPECT_EQ(named, settled);
}

}  // namespace
}  // namespace quorvel
