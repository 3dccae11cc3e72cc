// The unit walk over a tree in memory: the order of what it finds, what it
// leaves out, the directories it cannot read, and what it asks of excludes.
#include "cli/unit_finder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "helpers/mem_env.h"
#include "tests/support/case_name.h"

namespace quorvel {
namespace {

struct WalkCase {
  const char* name;
  // The tree, one entry a line: "NAME" a file, "NAME/" a directory,
  // "NAME -> TARGET" a link, "NAME |" a FIFO, "NAME/ -r" an unreadable
  // directory.
  std::vector<std::string> tree;
  std::string walked;
  std::vector<std::string> found;       // the units' names as printed
  std::vector<std::string> errors;      // "DIRECTORY: REASON"
  std::set<std::string> excluded = {};  // the `below`s the excludes refuse
  PathStyle style = PathStyle::kPosix;
};

// `env` holding the tree of `c`.
void Fill(const WalkCase& c, MemEnv* env) {
  for (const std::string& entry : c.tree) {
    if (const size_t arrow = entry.find(" -> "); arrow != std::string::npos) {
      env->SetLink(entry.substr(0, arrow), entry.substr(arrow + 4));
    } else if (entry.ends_with(" |")) {
      env->SetOther(entry.substr(0, entry.size() - 2));
    } else if (entry.ends_with("/ -r")) {
      env->MakeDirectory(entry.substr(0, entry.size() - 4));
      env->MakeUnreadable(entry.substr(0, entry.size() - 4));
    } else if (entry.ends_with("/")) {
      env->MakeDirectory(entry);
    } else {
      env->SetFile(entry, "unit U;\r\nend.\r\n");
    }
  }
}

class WalkTest : public ::testing::TestWithParam<WalkCase> {};

TEST_P(WalkTest, FindsTheUnitsInOrderAndReportsWhatItCannotRead) {
  const WalkCase& c = GetParam();
  MemEnv env;
  Fill(c, &env);
  std::vector<std::string> errors;
  const std::vector<WalkedUnit> units = FindUnits(
      env, c.walked,
      [&](const std::string& below, const std::string&) { return c.excluded.count(below) != 0; },
      [&](const std::string& directory, const std::string& reason) {
        errors.push_back(directory + ": " + reason);
      },
      c.style);
  std::vector<std::string> found;
  const char separator = c.style == PathStyle::kWindows ? '\\' : '/';
  for (const WalkedUnit& unit : units) {
    found.push_back(unit.path);
    EXPECT_EQ(unit.path,
              c.walked.ends_with('/') ? c.walked + unit.below : c.walked + separator + unit.below);
  }
  EXPECT_EQ(found, c.found);
  EXPECT_EQ(errors, c.errors);
}

// Listed ahead on a thread of its own, the walk finds and reports the same,
// in the same order.
TEST_P(WalkTest, FindsTheSameListedAhead) {
  const WalkCase& c = GetParam();
  MemEnv env;
  Fill(c, &env);
  std::vector<std::string> found, errors;
  WalkUnits(
      env, c.walked,
      [&](const std::string& below, const std::string&) { return c.excluded.count(below) != 0; },
      [&](const WalkedUnit& unit) { found.push_back(unit.path); },
      [&](const std::string& directory, const std::string& reason) {
        errors.push_back(directory + ": " + reason);
      },
      c.style, nullptr, true);
  EXPECT_EQ(found, c.found);
  EXPECT_EQ(errors, c.errors);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WalkTest,
    ::testing::Values(
        // Each directory's names in byte order, capitals first, a
        // subdirectory's units where its own name falls ("a" before "a-b",
        // though "a/" sorts after "a-b/").
        WalkCase{"ByteOrderOfNames",
                 {"tree/b.pas", "tree/a.pas", "tree/Z.pas", "tree/B.pas", "tree/a-b/X.pas",
                  "tree/a/Z.pas", "tree/a/A.pas", "tree/\xc3\xa4.pas", "tree/empty/"},
                 "tree",
                 {"tree/B.pas", "tree/Z.pas", "tree/a/A.pas", "tree/a/Z.pas", "tree/a-b/X.pas",
                  "tree/a.pas", "tree/b.pas", "tree/\xc3\xa4.pas"},
                 {}},
        WalkCase{"UnitExtensionsInAnyCaseOnRegularFilesOnly",
                 {"tree/A.pas", "tree/C.Dpr", "tree/b.PP", "tree/notes.txt", "tree/U.pas.bak",
                  "tree/U.pasx", "tree/pas", "tree/F.pas/G.pas", "tree/fifo.pas |"},
                 "tree",
                 {"tree/A.pas", "tree/C.Dpr", "tree/F.pas/G.pas", "tree/b.PP"},
                 {}},
        WalkCase{"HiddenEntriesLeftOut",
                 {"tree/.hidden/H.pas", "tree/.H.pas", "tree/.pas", "tree/sub/.git/G.pas",
                  "tree/sub/S.pas"},
                 "tree",
                 {"tree/sub/S.pas"},
                 {}},
        WalkCase{"CopyDirectoriesInAnyCaseLeftOut",
                 {"tree/__history/U.pas", "tree/__HISTORY/U.pas", "tree/__Recovery/U.pas",
                  "tree/sub/BackUp/U.pas", "tree/backups/U.pas", "tree/backup.pas",
                  "tree/__history.pas"},
                 "tree",
                 {"tree/__history.pas", "tree/backup.pas", "tree/backups/U.pas"},
                 {}},
        WalkCase{"LinksOfEveryKindLeftOut",
                 {"tree/A.pas", "tree/L.pas -> tree/A.pas", "tree/linked -> tree/sub",
                  "tree/sub/S.pas", "tree/sub/up -> tree", "tree/gone.pas -> nowhere",
                  "tree/loop.pas -> tree/loop.pas", "tree/chain.pas -> tree/L.pas"},
                 "tree",
                 {"tree/A.pas", "tree/sub/S.pas"},
                 {}},
        WalkCase{"TheDirectoryWalkedIsFollowedThroughALink",
                 {"real/A.pas", "real/sub/S.pas", "walked -> real"},
                 "walked",
                 {"walked/A.pas", "walked/sub/S.pas"},
                 {}},
        WalkCase{"UnreadableDirectoriesReportedAndTheWalkGoesOn",
                 {"tree/a/ -r", "tree/a/A.pas", "tree/M.pas", "tree/z/Z.pas", "tree/z/deep/ -r"},
                 "tree",
                 {"tree/M.pas", "tree/z/Z.pas"},
                 {"tree/a: Permission denied", "tree/z/deep: Permission denied"}},
        WalkCase{"UnreadableDirectoryWalked",
                 {"tree/ -r", "tree/A.pas"},
                 "tree",
                 {},
                 {"tree: Permission denied"}},
        WalkCase{"MissingDirectoryWalked", {}, "tree", {}, {"tree: No such file or directory"}},
        // By `below`, from the directory walked; a directory with all below it.
        WalkCase{"ExcludesFromTheDirectoryWalked",
                 {"tree/src/B.pas", "tree/src/gen/G.pas", "tree/src/ThirdParty/T.pas",
                  "tree/src/ThirdParty/U.pas", "tree/src/src/gen/S.pas"},
                 "tree/src",
                 {"tree/src/B.pas", "tree/src/ThirdParty/U.pas", "tree/src/src/gen/S.pas"},
                 {},
                 {"gen", "ThirdParty/T.pas"}},
        // Left out one after another, and not a directory whose name
        // merely starts with one's.
        WalkCase{"ExcludedSiblings",
                 {"tree/a/deep/A.pas", "tree/ab/AB.pas", "tree/b/B.pas", "tree/c/C.pas"},
                 "tree",
                 {"tree/ab/AB.pas", "tree/c/C.pas"},
                 {},
                 {"a", "b"}},
        WalkCase{"AFinalSlashIsNotDoubled",
                 {"tree/A.pas", "tree/sub/S.pas"},
                 "tree/",
                 {"tree/A.pas", "tree/sub/S.pas"},
                 {}},
        WalkCase{"WindowsSeparators",
                 {"tree/A.pas", "tree/sub/deeper/S.pas", "tree/sub/gen/G.pas"},
                 "tree",
                 {"tree\\A.pas", "tree\\sub\\deeper\\S.pas"},
                 {},
                 {"sub\\gen"},
                 PathStyle::kWindows}),
    testing::CaseName());

// What the excludes are asked, in order: each entry the walk would take,
// by its path from the directory walked and its name as printed, and nothing
// below an entry refused.
TEST(WalkTest, AsksTheExcludesOfEachEntryTakenInOrder) {
  MemEnv env;
  for (const char* unit :
       {"tree/A.pas", "tree/notes.txt", "tree/.git/G.pas", "tree/gen/G.pas", "tree/src/B.pas"}) {
    env.SetFile(unit, "");
  }
  std::vector<std::string> asked;
  FindUnits(
      env, "tree",
      [&](const std::string& below, const std::string& path) {
        asked.push_back(below + " " + path);
        return below == "gen";
      },
      [](const std::string&, const std::string&) {}, PathStyle::kPosix);
  EXPECT_EQ(asked, (std::vector<std::string>{"A.pas tree/A.pas", "gen tree/gen", "src tree/src",
                                             "src/B.pas tree/src/B.pas"}));
}

// Each directory listed is told, with all its entries and whether it lies
// below the directory walked, before its entries are asked of the excludes;
// nothing below an entry refused is listed.
TEST(WalkTest, TellsEachListingBeforeItsEntriesAreAsked) {
  MemEnv env;
  for (const char* unit : {"tree/A.pas", "tree/.git/G.pas", "tree/gen/G.pas", "tree/src/B.pas"}) {
    env.SetFile(unit, "");
  }
  std::vector<std::string> told;
  WalkUnits(
      env, "tree",
      [&](const std::string& below, const std::string&) {
        told.push_back("asked " + below);
        return below == "gen";
      },
      [](const WalkedUnit&) {}, [](const std::string&, const std::string&) {}, PathStyle::kPosix,
      [&](const std::string& path, const std::vector<DirectoryEntry>& entries, bool below) {
        std::set<std::string> names;
        for (const DirectoryEntry& entry : entries) names.insert(entry.name);
        std::string line = "listed " + path + (below ? " below:" : " top:");
        for (const std::string& name : names) line += " " + name;
        told.push_back(line);
      });
  EXPECT_EQ(told, (std::vector<std::string>{"listed tree top: .git A.pas gen src", "asked A.pas",
                                            "asked gen", "asked src",
                                            "listed tree/src below: B.pas", "asked src/B.pas"}));
}

// A directory swapped for a link after its directory was listed, here while
// the excludes are asked of it, is reported, not entered; the walk goes on.
TEST(WalkTest, ADirectorySwappedForALinkIsReportedNotEntered) {
  MemEnv env;
  for (const char* unit : {"tree/sub/S.pas", "tree/z/Z.pas", "elsewhere/E.pas"}) {
    env.SetFile(unit, "");
  }
  std::vector<std::string> errors;
  const std::vector<WalkedUnit> units = FindUnits(
      env, "tree",
      [&](const std::string& below, const std::string&) {
        if (below == "sub") env.SetLink("tree/sub", "elsewhere");
        return false;
      },
      [&](const std::string& directory, const std::string& reason) {
        errors.push_back(directory + ": " + reason);
      },
      PathStyle::kPosix);
  ASSERT_EQ(units.size(), 1u);
  EXPECT_EQ(units[0].path, "tree/z/Z.pas");
  EXPECT_EQ(errors, std::vector<std::string>{"tree/sub: Is a symbolic link"});
}

}  // namespace
}  // namespace quorvel
