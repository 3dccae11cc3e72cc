// quorvel.toml: parsing, finding it above a unit, and which choice wins.
#include "cli/project_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "env/error.h"
#include "helpers/mem_env.h"
#include "tests/support/case_name.h"

namespace quorvel {
namespace {

using ::testing::ElementsAre;

// Gives the message of the Error, or "" when the text parses, so a bad text that is wrongly
// accepted fails the comparison with its expected message.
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
      "backup = true\ncrlf = false\nexclude = [\"Source/ThirdParty\", \"*_TLB.pas\"]\n"
      "sort-whole-block = true\n",
      "quorvel.toml");
  EXPECT_EQ(c.whole_block, true);
  EXPECT_EQ(c.form_file, true);
  // An unset optional does not equal false, so this passes only if the key was read and its false
  // kept.
  EXPECT_EQ(c.natural, false);
  EXPECT_EQ(c.backup, true);
  EXPECT_EQ(c.crlf, false);
  EXPECT_THAT(*c.ancestors, ElementsAre("TFrame", "TDataModule"));
  EXPECT_THAT(c.excludes, ElementsAre("Source/ThirdParty", "*_TLB.pas"));
  // A lone string counts as a list of one, here for exclude and below for class.
  EXPECT_THAT(ParseProjectFile("exclude = \"gen\"", "quorvel.toml").excludes, ElementsAre("gen"));

  c = ParseProjectFile("class = \"TFrame\"\n", "quorvel.toml");
  EXPECT_THAT(*c.ancestors, ElementsAre("TFrame"));
  // A key that is absent leaves its choice unset, not false. ResolveOptions needs the difference
  // to tell a chosen false from no choice.
  EXPECT_FALSE(c.form_file.has_value());
  EXPECT_FALSE(c.natural.has_value());

  c = ParseProjectFile("", "quorvel.toml");
  // In this condition the optionals tell whether they hold a value, so even a stored false would
  // fail the check.
  EXPECT_FALSE(c.form_file || c.natural || c.ancestors);
}

struct BadCase {
  const char* name;
  const char* text;
  const char* message;
};

class BadProjectFile : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadProjectFile, IsAnErrorNamingTheFile) {
  // Compares the whole message, so the path handed to the parser and the key at fault must both be
  // in it.
  EXPECT_EQ(ErrorOf(GetParam().text), GetParam().message);
}

// One bad entry spoils the file even when the lines before it are good, as in UnknownKey and
// BadToml. A table is refused by its own name: [sort] is reported as the unknown key sort, not by
// the natural inside it.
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

// Which project file governs a unit: `files` exist (empty), and `unit`'s
// project file is the one in `folder`, or none for "".
struct FindCase {
  const char* name;
  std::vector<const char*> files;
  const char* unit;
  const char* folder;
};

class ProjectFileOfUnit : public ::testing::TestWithParam<FindCase> {};

TEST_P(ProjectFileOfUnit, IsTheNearestAtOrAboveItsFolderBelowTheRoot) {
  MemEnv env;
  // An empty project file is valid and sets nothing, so only `folder` tells which file was found.
  for (const char* file : GetParam().files) env.SetFile(file, "");
  ProjectFiles projects(env);
  EXPECT_EQ(projects.For(GetParam().unit).folder, GetParam().folder);
}

// Project files at two levels; the second list puts a repository's root, /repo/app, between them.
// A unit under /repo/app/other therefore gets /repo with the first list and no project file with
// the second.
const std::vector<const char*> kRepo = {"/repo/quorvel.toml", "/repo/app/sub/quorvel.toml"};
const std::vector<const char*> kRepoInGit = {"/repo/quorvel.toml", "/repo/app/sub/quorvel.toml",
                                             "/repo/app/.git"};

// These cases run through both tests of the fixture, with and without listings told beforehand. In
// AboveDotDot the unit really lies in /repo, so the answer is /repo. In BelowAGitRoot the nearest
// file is met before the search gets up to the .git.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProjectFileOfUnit,
    ::testing::Values(
        FindCase{"InItsFolder", kRepo, "/repo/app/sub/Unit1.pas", "/repo/app/sub"},
        FindCase{"Above", kRepo, "/repo/app/other/deep/Unit1.pas", "/repo"},
        FindCase{"AboveDotDot", kRepo, "/repo/app/../Unit1.pas", "/repo"},
        FindCase{"None", kRepo, "/elsewhere/Unit1.pas", ""},
        FindCase{"AtTheTop", {"/quorvel.toml"}, "/elsewhere/Unit1.pas", "/"},
        FindCase{
            "NotAboveAnHgRoot", {"/quorvel.toml", "/elsewhere/.hg"}, "/elsewhere/Unit1.pas", ""},
        FindCase{"NotAboveAGitRoot", kRepoInGit, "/repo/app/other/Unit1.pas", ""},
        FindCase{"BelowAGitRoot", kRepoInGit, "/repo/app/sub/Unit1.pas", "/repo/app/sub"}),
    testing::CaseName());

// As a walk tells them: every folder from the top down to the unit's,
// each with its listing in `env`.
void ListDownTo(Env& env, ProjectFiles& projects, const std::string& unit) {
  // Starting at 1 passes over the leading slash: /repo/app/sub/Unit1.pas gives /repo, /repo/app
  // and /repo/app/sub. The root "/" itself is not told, yet AtTheTop expects its project file to
  // be found.
  for (size_t slash = unit.find('/', 1); slash != std::string::npos;
       slash = unit.find('/', slash + 1)) {
    const std::string folder = unit.substr(0, slash);
    std::unique_ptr<Directory> directory;
    std::vector<DirectoryEntry> entries;
    // A folder that cannot be opened or listed ends the walk; it and those below it stay untold,
    // and For must still answer rightly.
    if (!env.OpenDirectory(folder, &directory).ok() || !directory->List(&entries).ok()) return;
    // The last argument is false for the first folder and true for the deeper ones, whose parent
    // was told in the turn before: false for /repo, true for /repo/app.
    projects.Listed(folder, entries, slash != unit.find('/', 1));
  }
}

// Listings are only a shortcut: told before For is asked, they must lead to the same folder as the
// search without them.
TEST_P(ProjectFileOfUnit, IsTheSameFromTheFoldersListings) {
  MemEnv env;
  for (const char* file : GetParam().files) env.SetFile(file, "");
  ProjectFiles projects(env);
  ListDownTo(env, projects, GetParam().unit);
  EXPECT_EQ(projects.For(GetParam().unit).folder, GetParam().folder);
}

TEST(ProjectFiles, AskNothingMoreOfAFolderWhoseListingShowsNoProjectFile) {
  MemEnv env;
  env.SetFile("/repo/quorvel.toml", "natural = true\n");
  env.SetFile("/repo/app/Unit1.pas", "");
  env.SetFile("/repo/lib/Unit1.pas", "");
  ProjectFiles projects(env);
  ListDownTo(env, projects, "/repo/app/Unit1.pas");
  // Tells /repo a second time, as it lies above both units; that must not upset what is known of
  // it.
  ListDownTo(env, projects, "/repo/lib/Unit1.pas");
  // Made after the listings: only a look at the folder itself would see them.
  env.SetFile("/repo/app/quorvel.toml", "natural = false\n");
  // If seen, this would make /repo/lib a repository's root, cut it off from /repo/quorvel.toml and
  // leave `natural` unset.
  env.SetFile("/repo/lib/.git", "");
  // The true can only come from /repo/quorvel.toml, since the file just made in /repo/app says
  // false.
  EXPECT_EQ(projects.For("/repo/app/Unit1.pas").natural, true);
  EXPECT_EQ(projects.For("/repo/lib/Unit1.pas").natural, true);
}

TEST(ResolveOptions, CommandLineWinsOverTheProjectFile) {
  SortChoices project;
  project.form_file = true;
  project.natural = true;
  project.ancestors = std::vector<std::string>{"TFrame"};

  // The command line is the first argument and the project the second. With nothing chosen on the
  // command line, the project's values hold.
  SortOptions o = ResolveOptions({}, project);
  EXPECT_TRUE(o.form_file);
  EXPECT_TRUE(o.natural);
  EXPECT_THAT(o.ancestors, ElementsAre("TFrame"));

  SortChoices command_line;
  // These are set to false, not left unset; unset, they would let the project's true through.
  command_line.form_file = false;
  command_line.natural = false;
  command_line.ancestors = std::vector<std::string>{"TDataModule"};
  o = ResolveOptions(command_line, project);
  EXPECT_FALSE(o.form_file);
  EXPECT_FALSE(o.natural);
  EXPECT_THAT(o.ancestors, ElementsAre("TDataModule")) << "replaces the list, adds nothing";

  // With no choice on either side the defaults show: form_file and keep_line_ends are on, the
  // other switches off.
  o = ResolveOptions({}, {});
  EXPECT_EQ(o.grouping, Grouping::kKeepGroups);
  EXPECT_TRUE(o.form_file);
  EXPECT_TRUE(o.keep_line_ends);
  EXPECT_FALSE(o.natural || o.backup);
  EXPECT_TRUE(o.ancestors.empty());

  project.whole_block = true;
  EXPECT_EQ(ResolveOptions({}, project).grouping, Grouping::kWholeBlock);
  // A chosen false also wins here, and turns the project's kWholeBlock back into kKeepGroups.
  command_line.whole_block = false;
  EXPECT_EQ(ResolveOptions(command_line, project).grouping, Grouping::kKeepGroups);

  project.backup = true;
  // crlf comes out reversed, as keep_line_ends: true gives false, and the command line's false
  // gives true again.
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
  // The file changes after its folder was first asked about, so the true expected for B.pas can
  // only be a remembered one.
  env.SetFile("/good/quorvel.toml", "form-file = false\n");
  EXPECT_EQ(projects.For("/good/B.pas").form_file, true) << "read once per folder";
  EXPECT_FALSE(projects.For("/none/A.pas").form_file.has_value());
  env.SetFile("/repo/quorvel.toml", "natural = true\n");
  // This question comes from /repo/app but reads the file of /repo. The result has to be kept for
  // /repo, so that /repo/lib and /repo itself still get true after the file says false.
  EXPECT_EQ(projects.For("/repo/app/A.pas").natural, true);
  env.SetFile("/repo/quorvel.toml", "natural = false\n");
  EXPECT_EQ(projects.For("/repo/lib/B.pas").natural, true) << "read once for all folders below";
  EXPECT_EQ(projects.For("/repo/C.pas").natural, true);
  // The second turn matters: a folder whose file failed to parse must throw again, not pass for
  // one without a project file.
  for (int k = 0; k < 2; ++k) {
    EXPECT_THROW(projects.For("/bad/A.pas"), Error);
  }
}

}  // namespace
}  // namespace quorvel
