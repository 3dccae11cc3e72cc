// The console on Windows: arguments read as UTF-16, a console written as
// UTF-16, files and pipes given the UTF-8 bytes.
#include <windows.h>
// After windows.h, which it needs:
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <iostream>
#include <streambuf>

#include "cli/utf8_console.h"
#include "env/utf16.h"

namespace quorvel {
namespace {

// The length of the longest prefix of `text` that ends with a whole UTF-8
// sequence; what follows waits for the bytes that complete it.
size_t CompletePrefix(const std::string& text) {
  size_t end = text.size();
  for (size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    const unsigned char c = static_cast<unsigned char>(text[text.size() - back]);
    if ((c & 0xC0) != 0x80) {
      const size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      if (need > back) end = text.size() - back;
      break;
    }
  }
  return end;
}

// A stream buffer that writes UTF-8 text to a console as UTF-16.
class ConsoleBuffer final : public std::streambuf {
 public:
  explicit ConsoleBuffer(HANDLE console) : console_(console) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    pending_ += traits_type::to_char_type(c);
    if (pending_.size() >= kFlushAt) Write();
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    pending_.append(s, static_cast<size_t>(n));
    if (pending_.size() >= kFlushAt) Write();
    return n;
  }
  int sync() override { return Write() ? 0 : -1; }

 private:
  static constexpr size_t kFlushAt = 4096;

  bool Write() {
    const size_t end = CompletePrefix(pending_);
    if (end == 0) return true;
    const int size = static_cast<int>(end);
    int n = MultiByteToWideChar(CP_UTF8, 0, pending_.data(), size, nullptr, 0);
    std::wstring wide(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, pending_.data(), size, wide.data(), n);
    pending_.erase(0, end);
    const wchar_t* p = wide.data();
    DWORD left = static_cast<DWORD>(wide.size());
    while (left > 0) {
      DWORD written = 0;
      if (!WriteConsoleW(console_, p, left, &written, nullptr) || written == 0) return false;
      p += written;
      left -= written;
    }
    return true;
  }

  HANDLE console_;
  std::string pending_;
};

// Points `stream` at the console when `handle` is one; otherwise makes the C
// stream binary, so that "\n" is written as it is.
void SetUp(std::ostream& stream, DWORD handle_id, std::FILE* file) {
  HANDLE handle = GetStdHandle(handle_id);
  DWORD mode;
  if (handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode)) {
    stream.flush();
    stream.rdbuf(new ConsoleBuffer(handle));  // lives until the process ends
  } else {
    std::fflush(file);
    _setmode(_fileno(file), _O_BINARY);
  }
}

}  // namespace

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) args.push_back(Utf8(std::wstring_view(wide[i])));
  LocalFree(wide);
  return args;
}

void UseUtf8StandardStreams() {
  _setmode(_fileno(stdin), _O_BINARY);  // a unit on standard input keeps its CR LF
  SetUp(std::cout, STD_OUTPUT_HANDLE, stdout);
  SetUp(std::cerr, STD_ERROR_HANDLE, stderr);
}

bool StandardOutputTakesColor() {
  HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode;
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr || !GetConsoleMode(handle, &mode)) {
    return false;
  }
  return SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

}  // namespace quorvel
