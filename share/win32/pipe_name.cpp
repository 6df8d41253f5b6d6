#include "share/win32/pipe_name.h"

// WIN32_LEAN_AND_MEAN and NOMINMAX come from relay_os.
#include <windows.h>

#include "serial/port_name.h"

namespace relay::share {
namespace {

constexpr std::string_view kDeviceNamespace = "\\\\.\\";

// A pipe's name may hold any character but a backslash; the port layer's
// names are ASCII.
wchar_t PipeCharacter(char c) {
  if (c == '\\' || c == '/') return L'_';
  if (c >= 'a' && c <= 'z') return static_cast<wchar_t>(c - 'a' + 'A');
  return static_cast<wchar_t>(static_cast<unsigned char>(c));
}

}  // namespace

std::wstring PipeName(std::string_view device, unsigned long session) {
  std::string opened = relay::serial::DeviceNameOf(device);
  std::string_view key = opened;
  if (key.starts_with(kDeviceNamespace)) key.remove_prefix(kDeviceNamespace.size());
  std::wstring name(kPipePrefix);
  name += std::to_wstring(session) + L'-';
  for (const char c : key) name += PipeCharacter(c);
  return name;
}

std::optional<std::wstring> PipeNameInThisSession(std::string_view device) {
  DWORD session = 0;
  if (!ProcessIdToSessionId(GetCurrentProcessId(), &session)) return std::nullopt;
  return PipeName(device, session);
}

}  // namespace relay::share
