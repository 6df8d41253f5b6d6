#pragma once

// The program's words in the user's language. English is written in the
// code; other languages come from gettext catalogues (board_check/po/), one
// per language, found beside the program as it is installed or built: on
// Linux through glibc's gettext, from
// ../share/locale/LANG/LC_MESSAGES/relay-board-check.mo (from the program's
// folder), else from the folder it was built to be installed in; on Windows
// the same file, read by the program itself from share\locale\LANG\... in
// the program's own folder (win32/). Only the messages' language follows the
// locale: numbers and the report's fixed words (PASS, FAIL, WARN, the
// checks' names) stay as they are, for scripts.

#include <string>

namespace relay::board_check {

inline constexpr const char* kTextDomain = "relay-board-check";

// Reads the locale from the environment (on Windows, when it names none,
// the user's display language) and finds the catalogue for it.
// Call once, before the first Tr.
void SetUpTranslation();

// `english` in the user's language; as it is where no translation exists.
std::string Tr(const char* english);

// Marks a text for the catalogues where it is written, to go through Tr
// where it is shown.
constexpr const char* ToTranslate(const char* english) { return english; }

}  // namespace relay::board_check
