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
  auto* natural_option = app.add_flag("--natural", natural,
                                      "Compare runs of digits by their value (Button2 < Button10)");
  bool no_natural = false, form_file = false, no_form_file = false;
  auto* no_natural_option =
      app.add_flag("--no-natural", no_natural, "Compare digits one by one (the default)");
  natural_option->excludes(no_natural_option);
  auto* form_file_option = app.add_flag(
      "--form-file", form_file,
      "Sort the block of the class that the form file beside FILE\n(.dfm, .lfm, .fmx, .xfm) names");
  auto* no_form_file_option =
      app.add_flag("--no-form-file", no_form_file, "Read no form files (the default)");
  form_file_option->excludes(no_form_file_option);
  std::vector<std::string> ancestors;
  auto* class_option =
      app.add_option("--class", ancestors,
                     "Sort the block of the first class derived from NAME (repeatable)")
          ->option_text("NAME")
          ->allow_extra_args(false);
  bool no_config = false;
  app.add_flag("--no-config", no_config, "Ignore quorvel.toml project files");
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
  quorvel::SortChoices choices;
  auto chosen = [](CLI::Option* on, CLI::Option* off) -> std::optional<bool> {
    if (on->count() > 0) return true;
    if (off->count() > 0) return false;
    return std::nullopt;
  };
  choices.natural = chosen(natural_option, no_natural_option);
  choices.form_file = chosen(form_file_option, no_form_file_option);
  if (class_option->count() > 0) choices.ancestors = ancestors;
  return quorvel::RunSortTool(mode, choices, !no_config, files, std::cout, std::cerr);
}
