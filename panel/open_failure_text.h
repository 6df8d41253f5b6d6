#pragma once

// Why "Abrir Porta" opened nothing, said where the form allows it: the form
// shows no message box and no console text of its own, so the terminal that
// started the panel gets the system's diagnosis (in English, as the rest of
// what the programs write there), and the port list's hint gets the reason in
// the operator's language, for a panel started from a menu, whose terminal
// nobody reads.

#include <string>
#include <string_view>
#include <system_error>

namespace relay::panel {

// The port list's first item, which names no device.
inline constexpr std::string_view kPortsPrompt = "Portas COM:";

// For the terminal: the port diagnosis, or that no port was chosen when
// `device` is empty or the list's prompt.
std::string OpenFailureLine(const std::string& device, std::error_code why);

// For the port list's hint: "Não foi possível abrir COM3: a porta não existe
// ...", the usual causes in the operator's words, any other in the system's.
std::string OpenFailureHint(const std::string& device, std::error_code why);

}  // namespace relay::panel
