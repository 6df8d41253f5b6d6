// Standard output and error that are a console, written to it as UTF-16.
// Setting the console's code page to UTF-8 instead would outlast the program
// in the user's console (and be left so by a program that is killed), and
// older consoles miscount the bytes of a multibyte character written there.
#include <windows.h>

#include <array>
#include <cstring>
#include <iostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "os/utf8_console.h"
#include "text/utf8.h"

namespace relay::os {
namespace {

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

// Invalid bytes show as U+FFFD, as they would in a terminal.
bool WriteToConsole(HANDLE console, std::string_view utf8) {
  if (utf8.empty()) return true;
  const int size = static_cast<int>(utf8.size());
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  wide.resize(static_cast<std::size_t>(
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), size)));
  std::wstring_view rest = wide;
  while (!rest.empty()) {
    DWORD written = 0;
    if (!::WriteConsoleW(console, rest.data(), static_cast<DWORD>(rest.size()), &written,
                         nullptr) ||
        written == 0)
      return false;
    rest.remove_prefix(written);
  }
  return true;
}

// A stream's bytes, held until a flush or a full buffer, then written up to
// the last whole character.
class ConsoleBuffer : public std::streambuf {
 public:
  explicit ConsoleBuffer(HANDLE console) : console_(console) { Reset(0); }
  ~ConsoleBuffer() override { WriteToConsole(console_, Pending()); }
  ConsoleBuffer(const ConsoleBuffer&) = delete;
  ConsoleBuffer& operator=(const ConsoleBuffer&) = delete;

 protected:
  int_type overflow(int_type byte) override {
    if (!WriteWhole()) return traits_type::eof();
    if (traits_type::eq_int_type(byte, traits_type::eof())) return traits_type::not_eof(byte);
    *pptr() = traits_type::to_char_type(byte);
    pbump(1);
    return byte;
  }

  int sync() override { return WriteWhole() ? 0 : -1; }

 private:
  std::string_view Pending() const { return {pbase(), static_cast<std::size_t>(pptr() - pbase())}; }

  // The buffer again, its first `kept` bytes already in place.
  void Reset(std::size_t kept) {
    setp(bytes_.data(), bytes_.data() + bytes_.size());
    pbump(static_cast<int>(kept));
  }

  bool WriteWhole() {
    const std::string_view pending = Pending();
    const std::size_t unfinished = text::UnfinishedUtf8Tail(pending);
    const bool written = WriteToConsole(console_, pending.substr(0, pending.size() - unfinished));
    std::memmove(bytes_.data(), pending.data() + pending.size() - unfinished, unfinished);
    Reset(unfinished);
    return written;
  }

  HANDLE console_;
  std::array<char, 4096> bytes_{};
};

struct TakenStream {
  std::ostream* stream;
  std::streambuf* own_buffer;
  std::unique_ptr<ConsoleBuffer> console_buffer;
};

}  // namespace

struct Utf8Console::Streams {
  std::vector<TakenStream> taken;
};

Utf8Console::Utf8Console() : streams_(std::make_unique<Streams>()) {
  const std::pair<std::ostream*, DWORD> standard[] = {{&std::cout, STD_OUTPUT_HANDLE},
                                                      {&std::cerr, STD_ERROR_HANDLE}};
  for (const auto& [stream, which] : standard) {
    const HANDLE handle = ::GetStdHandle(which);
    if (!IsConsole(handle)) continue;
    stream->flush();
    auto buffer = std::make_unique<ConsoleBuffer>(handle);
    std::streambuf* own = stream->rdbuf(buffer.get());
    streams_->taken.push_back({stream, own, std::move(buffer)});
  }
}

Utf8Console::~Utf8Console() {
  for (TakenStream& taken : streams_->taken) {
    taken.stream->flush();
    taken.stream->rdbuf(taken.own_buffer);
  }
}

}  // namespace relay::os
