// quorvel-sort: sorts, checks or diffs the component declarations of Delphi
// form units from the command line.
#include <CLI/CLI.hpp>
#include <iostream>

#include "cli/sort_tool.h"
#include "generated/version.h"

int main(int argc, char** argv) {
  CLI::App app{
      "Sorts the component declaration lines of Delphi form units without regard to case,\n"
      "keeping a backup of each unit (its name with the last three characters replaced\n"
      "by BAK).",
      "quorvel-sort"};
  app.set_version_flag("--version", "quorvel-sort " QUORVEL_VERSION);
  bool check = false, diff = false, natural = false;
  std::vector<std::string> files;
  auto* check_option =
      app.add_flag("--check", check, "Write nothing; list each FILE whose block is not in order");
  auto* diff_option = app.add_flag(
      "--diff", diff, "Write nothing; print a unified diff of what sorting would move");
  check_option->excludes(diff_option);
  app.add_flag("--natural", natural, "Compare runs of digits by their value (Button2 < Button10)");
  app.add_option("FILE", files, "Delphi form units (.pas)")->required();
  app.footer(
      "Exit status: 0 all is well; 1 --check found a file not in order; 2 an error occurred.");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << "quorvel-sort: " << e.what()
              << "\nTry 'quorvel-sort --help' for more information.\n";
    return quorvel::kExitError;
  }
  quorvel::ToolMode mode = check  ? quorvel::ToolMode::kCheck
                           : diff ? quorvel::ToolMode::kDiff
                                  : quorvel::ToolMode::kSort;
  return quorvel::RunSortTool(mode, natural, files, std::cout, std::cerr);
}
