// The ledger that keeps one call of quorvel-sort from replacing a backup it
// wrote.
#include "cli/backup_ledger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "env/error.h"
#include "helpers/mem_env.h"
#include "sort/backup_name.h"
#include "tests/support/case_name.h"

namespace quorvel {
namespace {

// One step of a call: "write UNIT" (its backup written anew), "fail UNIT"
// (the write fails, the backup untouched), "check UNIT" (checked, never
// written) or "move FROM TO" (another program's rename). A step on a unit
// that Check refuses gives its error instead.
struct LedgerCase {
  const char* name;
  std::vector<std::string> steps;
  std::vector<std::string> errors;  // one per step, "" for none
};

class BackupLedgerTest : public ::testing::TestWithParam<LedgerCase> {};

TEST_P(BackupLedgerTest, RefusesOnlyABackupThisCallWrote) {
  MemEnv env;
  for (const char* file :
       {"/p/a.pas", "/p/b.pas", "/p/Unit1.pas", "/p/Unit1.dpr", "/p/Unit1.BAK"}) {
    env.SetFile(file, "unit");
  }
  BackupLedger ledger(env);
  std::vector<std::string> errors;
  for (const std::string& step : GetParam().steps) {
    const std::string op = step.substr(0, step.find(' '));
    const std::string arg = step.substr(op.size() + 1);
    if (op == "move") {
      const size_t blank = arg.find(' ');
      ASSERT_TRUE(env.RenameFile(arg.substr(0, blank), arg.substr(blank + 1)).ok());
      errors.emplace_back();
      continue;
    }
    try {
      BackupLedger::Pending pending = ledger.Check(arg);
      if (op == "write") env.SetFile(BackupName(arg), "backup");
      if (op != "check") ledger.Written(std::move(pending));
      errors.emplace_back();
    } catch (const Error& e) {
      errors.emplace_back(e.what());
    }
  }
  EXPECT_EQ(errors, GetParam().errors);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BackupLedgerTest,
    ::testing::Values(
        LedgerCase{"SameUnitTwice",
                   {"write /p/a.pas", "write /p/a.pas"},
                   {"",
                    "Cannot back up /p/a.pas: /p/a.BAK already holds the backup of /p/a.pas "
                    "from this run"}},
        LedgerCase{"TwoUnitsOneBackupName",
                   {"write /p/Unit1.pas", "write /p/Unit1.dpr"},
                   {"",
                    "Cannot back up /p/Unit1.dpr: /p/Unit1.BAK already holds the backup of "
                    "/p/Unit1.pas from this run"}},
        LedgerCase{"AnOlderBackupIsReplaced", {"write /p/Unit1.dpr"}, {""}},
        LedgerCase{"AFailedWriteClaimsNothing",
                   {"fail /p/Unit1.pas", "write /p/Unit1.dpr", "check /p/Unit1.pas"},
                   {"", "",
                    "Cannot back up /p/Unit1.pas: /p/Unit1.BAK already holds the backup "
                    "of /p/Unit1.dpr from this run"}},
        LedgerCase{"ACheckAloneClaimsNothing", {"check /p/a.pas", "write /p/a.pas"}, {"", ""}},
        LedgerCase{"TheBackupUnderAnotherName",
                   {"write /p/a.pas", "move /p/a.BAK /p/b.BAK", "write /p/b.pas"},
                   {"", "",
                    "Cannot back up /p/b.pas: /p/b.BAK already holds the backup of "
                    "/p/a.pas from this run"}},
        LedgerCase{"TheUnitUnderAnotherName",
                   {"write /p/a.pas", "move /p/a.pas /p/c.pas", "write /p/c.pas"},
                   {"", "",
                    "Cannot back up /p/c.pas: it is the same file as /p/a.pas, backed up "
                    "in this run"}}),
    testing::CaseName());

}  // namespace
}  // namespace quorvel
