// quorvel.toml: parsing, finding it above a unit, and which choice wins.
#include "sort/project_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sort/error.h"
#include "sort/mem_env.h"
#include "tests/support/case_name.h"

namespace quorvel {
namespace {

using ::testing::ElementsAre;

std::string ErrorOf(std::string_view text) {
  try {
    ParseProjectFile(text, "/p/quorvel.toml");
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}

TEST(ParseProjectFile, ReadsEveryKey) {
  SortChoices c = ParseProjectFile(
      "# sorting\nform-file = true\nnatural = false\nclass = [\"TFrame\", \"TDataModule\"]\n"
      "backup = true\ncrlf = false\nexclude = [\"Source/ThirdParty\", \"*_TLB.pas\"]\n",
      "quorvel.toml");
  EXPECT_EQ(c.form_file, true);
  EXPECT_EQ(c.natural, false);
  EXPECT_EQ(c.backup, true);
  EXPECT_EQ(c.crlf, false);
  EXPECT_THAT(*c.ancestors, ElementsAre("TFrame", "TDataModule"));
  EXPECT_THAT(c.excludes, ElementsAre("Source/ThirdParty", "*_TLB.pas"));
  EXPECT_THAT(ParseProjectFile("exclude = \"gen\"", "quorvel.toml").excludes, ElementsAre("gen"));

  c = ParseProjectFile("class = \"TFrame\"\n", "quorvel.toml");
  EXPECT_THAT(*c.ancestors, ElementsAre("TFrame"));
  EXPECT_FALSE(c.form_file.has_value());
  EXPECT_FALSE(c.natural.has_value());

  c = ParseProjectFile("", "quorvel.toml");
  EXPECT_FALSE(c.form_file || c.natural || c.ancestors);
}

struct BadCase {
  const char* name;
  const char* text;
  const char* message;
};

class BadProjectFile : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadProjectFile, IsAnErrorNamingTheFile) {
  EXPECT_EQ(ErrorOf(GetParam().text), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadProjectFile,
    ::testing::Values(
        BadCase{"UnknownKey", "form-file = true\nformfile = true\n",
                "Invalid project file /p/quorvel.toml: unknown key formfile"},
        BadCase{"Table", "[sort]\nnatural = true\n",
                "Invalid project file /p/quorvel.toml: unknown key sort"},
        BadCase{"NotABoolean", "form-file = \"yes\"\n",
                "Invalid project file /p/quorvel.toml: form-file must be true or false"},
        BadCase{"NaturalNotABoolean", "natural = 1\n",
                "Invalid project file /p/quorvel.toml: natural must be true or false"},
        BadCase{"ClassNotAName", "class = [\"TFrame\", 3]\n",
                "Invalid project file /p/quorvel.toml: class must be a class name or a list of "
                "class names"},
        BadCase{"ExcludeNotAGlob", "exclude = [true]\n",
                "Invalid project file /p/quorvel.toml: exclude must be a glob or a list of globs"},
        BadCase{"BackupNotABoolean", "backup = \"no\"\n",
                "Invalid project file /p/quorvel.toml: backup must be true or false"},
        BadCase{"ClassEmpty", "class = \"\"\n",
                "Invalid project file /p/quorvel.toml: class must be a class name or a list of "
                "class names"},
        BadCase{"BadToml", "natural = true\nform-file = \n",
                "Invalid project file /p/quorvel.toml: line 2: Error while parsing key-value "
                "pair: expected value, saw '\\n'"}),
    testing::CaseName());

TEST(FindProjectFile, WalksUpFromTheUnitsFolder) {
  MemEnv env;
  env.SetFile("/repo/quorvel.toml", "");
  env.SetFile("/repo/app/sub/quorvel.toml", "");
  EXPECT_EQ(FindProjectFile(env, "/repo/app/sub/Unit1.pas"), "/repo/app/sub/quorvel.toml");
  EXPECT_EQ(FindProjectFile(env, "/repo/app/other/deep/Unit1.pas"), "/repo/quorvel.toml");
  EXPECT_EQ(FindProjectFile(env, "/repo/app/../Unit1.pas"), "/repo/quorvel.toml");
  EXPECT_EQ(FindProjectFile(env, "/elsewhere/Unit1.pas"), std::nullopt);
  env.SetFile("/quorvel.toml", "");
  EXPECT_EQ(FindProjectFile(env, "/elsewhere/Unit1.pas"), "/quorvel.toml");
  // Not above the project's root.
  env.SetFile("/elsewhere/.hg", "");
  EXPECT_EQ(FindProjectFile(env, "/elsewhere/Unit1.pas"), std::nullopt);
  env.SetFile("/repo/app/.git", "");
  EXPECT_EQ(FindProjectFile(env, "/repo/app/other/Unit1.pas"), std::nullopt);
  EXPECT_EQ(FindProjectFile(env, "/repo/app/sub/Unit1.pas"), "/repo/app/sub/quorvel.toml");
}

TEST(ResolveOptions, CommandLineWinsOverTheProjectFile) {
  SortChoices project;
  project.form_file = true;
  project.natural = true;
  project.ancestors = std::vector<std::string>{"TFrame"};

  SortOptions o = ResolveOptions({}, project);
  EXPECT_TRUE(o.form_file);
  EXPECT_TRUE(o.natural);
  EXPECT_THAT(o.ancestors, ElementsAre("TFrame"));

  SortChoices command_line;
  command_line.form_file = false;
  command_line.natural = false;
  command_line.ancestors = std::vector<std::string>{"TDataModule"};
  o = ResolveOptions(command_line, project);
  EXPECT_FALSE(o.form_file);
  EXPECT_FALSE(o.natural);
  EXPECT_THAT(o.ancestors, ElementsAre("TDataModule")) << "replaces the list, adds nothing";

  o = ResolveOptions({}, {});
  EXPECT_TRUE(o.form_file);
  EXPECT_TRUE(o.keep_line_ends);
  EXPECT_FALSE(o.natural || o.backup);
  EXPECT_TRUE(o.ancestors.empty());

  project.backup = true;
  project.crlf = true;
  o = ResolveOptions({}, project);
  EXPECT_TRUE(o.backup);
  EXPECT_FALSE(o.keep_line_ends);
  command_line.backup = false;
  command_line.crlf = false;
  o = ResolveOptions(command_line, project);
  EXPECT_FALSE(o.backup) << "--no-backup";
  EXPECT_TRUE(o.keep_line_ends) << "--keep-line-ends";
}

TEST(ProjectFiles, ReadsEachFolderOnceAndRepeatsItsError) {
  MemEnv env;
  env.SetFile("/good/quorvel.toml", "form-file = true\n");
  env.SetFile("/bad/quorvel.toml", "form-file = maybe\n");
  ProjectFiles projects(env);
  EXPECT_EQ(projects.For("/good/A.pas").form_file, true);
  env.SetFile("/good/quorvel.toml", "form-file = false\n");
  EXPECT_EQ(projects.For("/good/B.pas").form_file, true) << "read once per folder";
  EXPECT_FALSE(projects.For("/none/A.pas").form_file.has_value());
  env.SetFile("/repo/quorvel.toml", "natural = true\n");
  EXPECT_EQ(projects.For("/repo/app/A.pas").natural, true);
  env.SetFile("/repo/quorvel.toml", "natural = false\n");
  EXPECT_EQ(projects.For("/repo/lib/B.pas").natural, true) << "read once for all folders below";
  EXPECT_EQ(projects.For("/repo/C.pas").natural, true);
  for (int k = 0; k < 2; ++k) {
    EXPECT_THROW(projects.For("/bad/A.pas"), Error);
  }
}

}  // namespace
}  // namespace quorvel
