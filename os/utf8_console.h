#pragma once

// What the programs print is UTF-8. A terminal on POSIX shows it as it is.
// A Windows console would read each byte in its code page (850, 1252, where
// "relés" shows as "rel├®s"), so on Windows, while a Utf8Console exists,
// standard output and standard error that are a console reach it as UTF-16
// (WriteConsoleW), a character never cut between two writes; redirected to a
// file or a pipe they stay the bytes written. The console's code page is left
// as it was, for the programs that run in it afterwards.

#include <memory>

namespace relay::os {

class Utf8Console {
 public:
  // Takes over std::cout and std::cerr where they are a console. Create it
  // before anything is printed.
  Utf8Console();
  // Flushes them and gives them their own buffers back.
  ~Utf8Console();
  Utf8Console(const Utf8Console&) = delete;
  Utf8Console& operator=(const Utf8Console&) = delete;

 private:
  struct Streams;
  std::unique_ptr<Streams> streams_;
};

}  // namespace relay::os
