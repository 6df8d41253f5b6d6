/*
 * Words a failed file write for the operator: the reason for an error code and the path it
 * concerns. The reason comes from a fixed table, else from the code's own message. Callers join
 * both into the messages they show.
 */
#include "panel/file_failure_text.h"

#include <array>
#include <filesystem>
#include <utility>

namespace relay::panel {

namespace {

const std::array<std::pair<std::errc, const char*>, 11> kReasons{{
    {std::errc::no_space_on_device, "o disco está cheio"},
    {std::errc::io_error, "o disco não responde (foi removido?)"},
    {std::errc::no_such_device, "o disco não está mais lá (foi removido?)"},
    {std::errc::no_such_device_or_address, "o disco não está mais lá (foi removido?)"},
    {std::errc::read_only_file_system, "o disco é somente leitura"},
    {std::errc::permission_denied, "sem permissão de escrita"},
    {std::errc::operation_not_permitted, "sem permissão de escrita"},
    {std::errc::no_such_file_or_directory, "a pasta não existe"},
    {std::errc::not_a_directory, "a pasta não existe"},
    {std::errc::is_a_directory, "há uma pasta com esse nome"},
    {std::errc::no_buffer_space, "o arquivo não acompanha o tráfego"},
}};

}  // namespace

std::string FileFailureReason(std::error_code failure) {
  // Comparing with an errc asks whether the code is equivalent to that condition, so a system code
  // such as ENOSPC finds the "disk full" row though its category differs.
  for (const auto& [condition, reason] : kReasons)
    if (failure == condition) return reason;
  return failure.message();
}

std::string ShownPath(const std::string& path) {
  // Going through char8_t makes the path read the bytes as UTF-8 whatever the platform's narrow
  // encoding. On Windows "C:/logs/a.txt" comes back as "C:\logs\a.txt"; on Linux nothing changes.
  const std::u8string shown =
      std::filesystem::path(std::u8string(path.begin(), path.end())).make_preferred().u8string();
  return {shown.begin(), shown.end()};
}

}  // namespace relay::panel
