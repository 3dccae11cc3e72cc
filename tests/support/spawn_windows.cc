/*
 * Starts a program on Windows with its three standard streams tied to files, and waits for it to
 * end. Windows passes arguments as one string, so each is quoted for the child's parser to split
 * again. The streams are opened as inheritable handles, handed over at creation, and closed here
 * once the child has its own.
 */
#include <windows.h>

#include <stdexcept>

#include "env/utf16.h"
#include "tests/support/spawn.h"

namespace quorvel::testing {
namespace {

// `arg` quoted so that the C runtime's command-line parser gives it back.
std::wstring Quote(const std::wstring& arg) {
  // An empty argument must be quoted too, or it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  size_t backslashes = 0;
  // For a\"b the one backslash is held back until the quote, then 2 * 1 + 1 = 3 are written before
  // it: two stand for the backslash, the third escapes the quote.
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are literal unless a quote follows them.
    out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  // The closing quote follows these, so they are doubled: an argument ending in one backslash ends
  // in two, and the quote still closes.
  out.append(2 * backslashes, L'\\');
  out += L'"';
  return out;
}

// An inheritable handle to `name`.
HANDLE Open(const std::wstring& name, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE h = CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                         disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open a standard stream");
  return h;
}

}  // namespace

int Spawn(const std::string& program, const std::vector<std::string>& args,
          const std::string& directory, const std::string& in, const std::string& out,
          const std::string& err) {
  HANDLE in_handle = Open(Utf16(in), GENERIC_READ, OPEN_EXISTING);
  HANDLE out_handle = Open(Utf16(out), GENERIC_WRITE, CREATE_ALWAYS);
  HANDLE err_handle = Open(Utf16(err), GENERIC_WRITE, CREATE_ALWAYS);

  std::wstring command_line = Quote(Utf16(program));
  for (const std::string& arg : args) command_line += L" " + Quote(Utf16(arg));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in_handle;
  startup.hStdOutput = out_handle;
  startup.hStdError = err_handle;
  PROCESS_INFORMATION process{};
  const std::wstring folder = Utf16(directory);
  // With no application name given, Windows takes the program from the first word of the command
  // line. CreateProcessW may write to that string, hence data() on a non-const one.
  const BOOL started =
      CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                     folder.empty() ? nullptr : folder.c_str(), &startup, &process);
  // Closed before the result is checked, so that a failed start releases them as well.
  CloseHandle(in_handle);
  CloseHandle(out_handle);
  CloseHandle(err_handle);
  if (!started) throw std::runtime_error("cannot start " + program);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);

  return static_cast<int>(code);
}

}  // namespace quorvel::testing
