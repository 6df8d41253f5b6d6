/*
 * Writes log lines one at a time under a lock, and escapes outside bytes so that they cannot break
 * a line.
 */
#include "bridge/log_line.h"

#include <cstdio>
#include <iostream>
#include <mutex>

namespace relay::bridge {

void LogLine(std::string_view line) {
  static std::mutex mutex;
  const std::lock_guard lock(mutex);
  std::cerr << line << std::endl;
}

std::string Printable(std::string_view bytes, std::size_t most) {
  std::string out;
  for (const char c : bytes.substr(0, most)) {
    const auto byte = static_cast<unsigned char>(c);
    // The backslash is escaped too, as \x5C, so a literal "\x0A" in the input cannot pass for an
    // escaped newline.
    if (byte >= 0x20 && byte < 0x7F && c != '\\') {
      out += c;
      continue;
    }
    char code[5];
    std::snprintf(code, sizeof code, "\\x%02X", byte);
    out += code;
  }
  if (bytes.size() > most) out += "... (" + std::to_string(bytes.size()) + " bytes)";
  return out;
}

}  // namespace relay::bridge
