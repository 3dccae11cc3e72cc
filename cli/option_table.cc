// The texts made from quorvel-sort's option table: --help and the shell
// completions.
#include "cli/option_table.h"

#include <sstream>
#include <vector>

namespace quorvel {
namespace {

// The help column: an option's text starts here.
constexpr size_t kHelpColumn = 24;
// Counted in bytes by Wrapped. With the help column at 24, 56 columns are left for the help text.
constexpr size_t kWidth = 80;

// A flag as the texts show it: its names, its option's value, its help.
struct Shown {
  const char* name;     // the long name, without "--"
  char short_name;      // or 0
  const char* value;    // the value's name, or null
  bool optional_value;  // the value may be left out
  Completes completes;
  // Null for other kinds in the table, so the scripts must check `completes` or know the option
  // has words before making a string of it.
  const char* choices;  // with Completes::kWords, the words
  std::string help;     // HelpOf's
};

// Every flag of the table, shown, in the order --help lists them.
std::vector<Shown> Flags() {
  std::vector<Shown> flags;
  for (const FlagOf& f : kFlags) {
    const ValueSpec& v = f.option->value;
    // The values follow the order of Shown's fields, so a field added or moved there must be moved
    // here too. The pointers stay valid because the table is static; both flags of an option get
    // the same value.
    flags.push_back(
        {f.flag->name, f.flag->short_name, v.name, v.optional, v.completes, v.words, HelpOf(f)});
  }
  return flags;
}

// "-U, --unified=N" or "    --check": how --help names `o`.
std::string Spelling(const Shown& o) {
  // The four blanks take the room of "-U, ", so that the long names line up with or without a
  // short one.
  std::string s = o.short_name ? std::string("-") + o.short_name + ", " : std::string("    ");
  s += std::string("--") + o.name;
  if (o.value)
    s += o.optional_value ? std::string("[=") + o.value + "]" : std::string("=") + o.value;
  return s;
}

// `text` broken into lines of at most kWidth columns, each but the first
// indented to kHelpColumn, after `first` (already that wide, or wider and
// then on a line of its own).
std::string Wrapped(std::string first, const std::string& text) {
  std::string out;
  std::string line = std::move(first);
  // At least two blanks must part the names from the help. "      --keep-line-ends" has 22
  // characters and just fits; "      --sort-whole-block" has 24 and gets a line of its own.
  if (line.size() + 2 > kHelpColumn) {
    out += line + "\n";
    line.clear();
  }
  // Pads the names up to the help column, or turns the line just cleared into a blank indent.
  line.resize(kHelpColumn, ' ');
  std::istringstream words(text);
  // True while the line holds no help word yet. Such a word goes in without a blank and however
  // long it is, so a word too wide for the column cannot produce endless or empty lines.
  bool fresh = true;
  for (std::string word; words >> word;) {
    if (!fresh && line.size() + 1 + word.size() > kWidth) {
      out += line + "\n";
      line = std::string(kHelpColumn, ' ');
      fresh = true;
    }
    line += (fresh ? "" : " ") + word;
    fresh = false;
  }
  // The last line is still pending here; with an empty text it is the padded names alone.
  return out + line + "\n";
}

// `text` in single quotes for a shell.
std::string Quoted(const std::string& text) {
  std::string q = "'";
  // A single quote cannot be escaped inside single quotes, so the string is closed, an escaped
  // quote added and the string opened again: it's becomes 'it'\''s'.
  for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Sorts the flags into the parts of the script in one pass: `words` holds all that can be typed
// after a dash, `required_words` and `optional_words` whole case branches, and `files` and `none`
// the patterns of one shared branch each.
std::string BashScript() {
  std::string words, files, none, optional_words, required_words;
  for (const Shown& o : Flags()) {
    const std::string name = std::string("--") + o.name;
    words += " " + name;
    if (o.short_name) words += std::string(" -") + o.short_name;
    if (!o.value) continue;
    if (o.optional_value) {
      // An optional value can only follow "=", so the name is offered both with and without it.
      // Its words go to the branch for a split "--opt=VALUE", and the `continue` keeps it out of
      // the branches on the previous word, where the next word would be taken for its value.
      words += " " + name + "=";
      optional_words += "      " + name + ") COMPREPLY=($(compgen -W " + Quoted(o.choices) +
                        " -- \"$cur\")) ;;\n";
      continue;
    }
    // A case pattern that matches either form, such as "--unified|-U".
    std::string names = name + (o.short_name ? std::string("|-") + o.short_name : "");
    if (o.completes == Completes::kWords) {
      required_words += "    " + names + ")\n      COMPREPLY=($(compgen -W " + Quoted(o.choices) +
                        " -- \"$cur\"))\n      return ;;\n";
    } else if (o.completes == Completes::kFiles) {
      files += (files.empty() ? "" : "|") + names;
    } else {
      none += (none.empty() ? "" : "|") + names;
    }
  }
  // The branches for `files` and `none` are written unconditionally, so the table needs at least
  // one option of each kind, or a pattern would be empty. The previous word is looked at first,
  // then a split "=", then a leading dash; only what is left completes to units. When the first
  // candidate ends in "=", nospace lets the value be typed right after it.
  std::string s =
      "# bash completion for quorvel-sort, made from its option table.\n"
      "_quorvel_sort() {\n"
      "  local cur prev words cword split\n"
      "  _init_completion -s || return\n"
      "  case $prev in\n" +
      required_words + "    " + files + ")\n      _filedir\n      return ;;\n    " + none +
      ")\n      return ;;\n" + "  esac\n" + "  if $split; then\n    case $prev in\n" +
      optional_words + "    esac\n    return\n  fi\n" +
      "  if [[ $cur == -* ]]; then\n"
      "    COMPREPLY=($(compgen -W " +
      Quoted(words.substr(1)) +
      " -- \"$cur\"))\n"
      "    [[ ${COMPREPLY-} == *= ]] && compopt -o nospace\n"
      "    return\n"
      "  fi\n"
      "  _filedir '@([pP][aA][sS]|[pP][pP]|[dD][pP][rR])'\n"
      "}\n"
      "complete -F _quorvel_sort quorvel-sort\n";
  return s;
}

// `text` for the inside of a zsh _arguments description: [ ] and : escaped.
std::string ZshText(const std::string& text) {
  std::string out;
  for (char c : text) {
    // The backslash is escaped as well, or one in the text would act as an escape. "FILE:LINE"
    // becomes "FILE\:LINE".
    if (c == '[' || c == ']' || c == ':' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::string ZshScript() {
  std::string s =
      "#compdef quorvel-sort\n"
      "# zsh completion for quorvel-sort, made from its option table.\n"
      "_arguments -s -S \\\n";
  for (const Shown& o : Flags()) {
    std::string value;
    if (o.value) {
      // Builds ":NAME:ACTION", such as ":WHEN:(auto always never)". The single blank as an action
      // tells _arguments that a value is needed but has no candidates.
      value = std::string(":") + o.value + ":";
      if (o.completes == Completes::kWords) value += std::string("(") + o.choices + ")";
      if (o.completes == Completes::kFiles) value += "_files";
      if (o.completes == Completes::kNothing) value += " ";
    }
    const std::string help = "[" + ZshText(o.help) + "]";
    const std::string name = std::string("--") + o.name;
    // With "=-" the value must be in the same word after the equals sign; with "=" it may also be
    // the next word.
    const std::string suffix = o.value ? (o.optional_value ? "=-" : "=") : "";
    if (o.short_name) {
      const std::string short_name = std::string("-") + o.short_name;
      // The list in parentheses, as in "(-q --quiet)", stops zsh from offering either form once
      // one of them is given, so both specs carry the same list.
      s += "  " + Quoted("(" + short_name + " " + name + ")" + short_name + help + value) + " \\\n";
      s += "  " + Quoted("(" + short_name + " " + name + ")" + name + suffix + help + value) +
           " \\\n";
    } else {
      s += "  " + Quoted(name + suffix + help + value) + " \\\n";
    }
  }
  // The rest of the arguments are files whose ending matches in any case; (-.) keeps plain files,
  // also when reached through a link.
  s += "  " + Quoted("*:unit or folder:_files -g \"*.(#i)(pas|pp|dpr)(-.)\"") + "\n";
  return s;
}

std::string FishScript() {
  std::string s = "# fish completion for quorvel-sort, made from its option table.\n";
  for (const Shown& o : Flags()) {
    s += "complete -c quorvel-sort";
    if (o.short_name) s += std::string(" -s ") + o.short_name;
    s += std::string(" -l ") + o.name;
    // -r demands a value and -F allows file names for it; -x demands one and rules file names out.
    // An optional value gets neither, since fish would then take the next word for it.
    if (o.value && !o.optional_value) s += o.completes == Completes::kFiles ? " -r -F" : " -x";
    if (o.completes == Completes::kWords) {
      // Without -x an optional value needs its own -f to keep file names out.
      s += (o.optional_value ? " -f -a " : " -a ") + Quoted(o.choices);
    }
    s += " -d " + Quoted(o.help) + "\n";
  }
  return s;
}

// `text` in single quotes for PowerShell, where '' stands for one quote.
std::string PowerShellQuoted(const std::string& text) {
  std::string q = "'";
  for (char c : text) q += c == '\'' ? std::string("''") : std::string(1, c);
  return q + "'";
}

// A native argument completer: options (with their help as the tooltip),
// the words of a value after "--opt" or "--opt=", and otherwise nothing, so
// that PowerShell completes file names.
std::string PowerShellScript() {
  std::string table;
  for (const Shown& o : Flags()) {
    // The script tests only for "required", to decide whether the next word is a value; options
    // marked "none" or "optional" are passed over there.
    const char* value = !o.value ? "none" : o.optional_value ? "optional" : "required";
    std::string words;
    if (o.completes == Completes::kWords) {
      // The words become a list of quoted strings, 'text', 'github', 'gcc'; an option without
      // words gets the empty @().
      std::istringstream list(o.choices);
      for (std::string word; list >> word;)
        words += (words.empty() ? "" : ", ") + PowerShellQuoted(word);
    }
    // One hashtable per flag. A flag with no short form gets an empty Short, which the script
    // skips when it offers names.
    table += "    @{ Name = " + PowerShellQuoted(std::string("--") + o.name) +
             "; Short = " + PowerShellQuoted(o.short_name ? std::string("-") + o.short_name : "") +
             "; Value = '" + value + "'; Words = @(" + words +
             "); Help = " + PowerShellQuoted(o.help) + " }\n";
  }
  // The order of the script's tests matters: "--opt=VALUE" also starts with a dash, so it is
  // handled before names are offered, and a value after its option comes before both names and
  // files. Names are compared with regard to case, values without. The count test on $before keeps
  // the command's own name from being taken for the previous option.
  return "# PowerShell completion for quorvel-sort, made from its option table.\n"
         "Register-ArgumentCompleter -Native -CommandName 'quorvel-sort', 'quorvel-sort.exe' "
         "-ScriptBlock {\n"
         "  param($wordToComplete, $commandAst, $cursorPosition)\n"
         "  $options = @(\n" +
         table +
         "  )\n"
         "  function Result($text, $tip) {\n"
         "    [System.Management.Automation.CompletionResult]::new($text, $text, "
         "'ParameterValue', $tip)\n"
         "  }\n"
         "  # --opt=VALUE: the words of the option's value.\n"
         "  if ($wordToComplete -match '^(--[^=]+)=(.*)$') {\n"
         "    $name = $Matches[1]; $start = $Matches[2]\n"
         "    $option = $options | Where-Object { $_.Name -ceq $name }\n"
         "    if ($option) {\n"
         "      $option.Words | Where-Object { $_ -like \"$start*\" } |\n"
         "        ForEach-Object { Result \"$name=$_\" $_ }\n"
         "    }\n"
         "    return\n"
         "  }\n"
         "  # The word after an option that takes a value: that value.\n"
         "  $before = @($commandAst.CommandElements |\n"
         "    Where-Object { $_.Extent.EndOffset -lt $cursorPosition })\n"
         "  $previous = if ($before.Count -gt 1) { $before[-1].ToString() } else { '' }\n"
         "  $option = $options | Where-Object {\n"
         "    $_.Value -eq 'required' -and ($_.Name -ceq $previous -or $_.Short -ceq $previous) }\n"
         "  if ($option) {\n"
         "    $option.Words | Where-Object { $_ -like \"$wordToComplete*\" } |\n"
         "      ForEach-Object { Result $_ $_ }\n"
         "    return\n"
         "  }\n"
         "  if ($wordToComplete -like '-*') {\n"
         "    foreach ($option in $options) {\n"
         "      foreach ($name in @($option.Name, $option.Short)) {\n"
         "        if ($name -and $name -clike \"$wordToComplete*\") {\n"
         "          [System.Management.Automation.CompletionResult]::new($name, $name, "
         "'ParameterName', $option.Help)\n"
         "        }\n"
         "      }\n"
         "    }\n"
         "  }\n"
         "}\n";
}

}  // namespace

std::string HelpOf(const FlagOf& f) {
  // Of the two flags of a choice, the one whose `on` equals the default is marked: "natural" is
  // off by default, so --no-natural gets the note. Options without a choice are never marked;
  // theirs must be in the help text itself.
  const bool by_default = f.option->choice && f.flag->on == f.option->default_on;
  return std::string(f.flag->help) + (by_default ? " (the default)" : "");
}

std::string HelpText() {
  // This part is printed as it stands, not passed through Wrapped, so its lines must be kept
  // within 80 columns by hand.
  std::string text = R"(Usage: quorvel-sort [OPTION]... FILE...
       quorvel-sort [OPTION]... [--stdin-filename NAME] -
       quorvel-sort --help | --version

Sort the component declaration lines of Delphi form units without regard to
case, in place. Each line keeps its own line end, no backup is written, and a
unit that sorting would not change is not written. The block sorted is that of
the class the form file beside the unit names, else of the class(TForm) line.
A FILE that is a directory is searched for .pas, .pp and .dpr units. FILE -
reads one unit from standard input and writes it, sorted, to standard output.
Printed are the units changed, errors, warnings, and a summary on standard
error when more than one unit was looked at.

)";
  // The two leading blanks count towards the help column, as Wrapped measures the whole string.
  for (const Shown& o : Flags()) text += Wrapped("  " + Spelling(o), o.help);
  text += "\nExit status: 0 all is well; 1 --check found a unit out of order; 2 an error.\n";
  return text;
}

std::string CompletionScript(const std::string& shell) {
  // The names are compared exactly and are the same four words as in the table's completion row; a
  // shell added there needs a branch here, or its script would be empty.
  if (shell == "bash") return BashScript();
  if (shell == "zsh") return ZshScript();
  if (shell == "fish") return FishScript();
  if (shell == "powershell") return PowerShellScript();
  return "";
}

}  // namespace quorvel
