/*
 * Turns the error of a failed open into two texts, a line for the terminal and a hint for the port
 * list. Both first rule out a device that is empty or the list's prompt, since no port was then
 * tried. The hint looks the error up in kReasons and falls back to the system's description.
 */
#include "panel/open_failure_text.h"

#include <array>
#include <utility>

#include "os/error.h"
#include "serial/port_diagnosis.h"

namespace relay::panel {

namespace {

bool NamesNoPort(const std::string& device) { return device.empty() || device == kPortsPrompt; }

const std::array<std::pair<std::errc, const char*>, 8> kReasons{{
    {std::errc::no_such_file_or_directory,
     "a porta não existe (o cabo ou o adaptador está ligado?)"},
    {std::errc::no_such_device, "a porta não existe (o cabo ou o adaptador está ligado?)"},
    {std::errc::no_such_device_or_address,
     "a porta não existe (o cabo ou o adaptador está ligado?)"},
    {std::errc::permission_denied, "sem permissão para abrir a porta"},
    {std::errc::operation_not_permitted, "sem permissão para abrir a porta"},
    {std::errc::device_or_resource_busy,
     "a porta está em uso por outro programa (feche-o e tente de novo)"},
    {std::errc::inappropriate_io_control_operation, "não é uma porta serial"},
    {std::errc::io_error, "nenhum aparelho responde nesta porta"},
}};

std::string Reason(std::error_code why) {
  // Comparing an error_code with a std::errc asks the error categories whether the two are
  // equivalent, not whether their numbers are equal. A system code can thus match a portable
  // condition: EACCES on POSIX finds the permission_denied row.
  for (const auto& [condition, reason] : kReasons)
    if (why == condition) return reason;
  return relay::os::Describe(why);
}

}  // namespace

std::string OpenFailureLine(const std::string& device, std::error_code why) {
  if (NamesNoPort(device)) return "no port chosen: pick one in the port list or type its name";
  return relay::serial::DiagnoseOpenFailure(device, why);
}

std::string OpenFailureHint(const std::string& device, std::error_code why) {
  if (NamesNoPort(device))
    return "Nenhuma porta escolhida: escolha uma na lista ou digite o nome dela";
  return "Não foi possível abrir " + device + ": " + Reason(why);
}

}  // namespace relay::panel
