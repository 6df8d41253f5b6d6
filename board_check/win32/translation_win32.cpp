// The catalogues on Windows, which has no gettext: the same .mo files as the
// Linux build, read by MoCatalogue from share\locale beside the program (as
// the package lays it out, and as the build tree does), for the locale that
// LC_ALL, LC_MESSAGES or LANG names (a shell from the Unix world sets them,
// and so do the tests under Wine), else for the user's display language.
#include <windows.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "board_check/catalogue_search.h"
#include "board_check/mo_catalogue.h"
#include "board_check/translation.h"

namespace relay::board_check {
namespace {

namespace fs = std::filesystem;

// Set once by SetUpTranslation, before the first Tr, and only read after.
std::optional<MoCatalogue> catalogue;

// Windows's paths are at most this long, in UTF-16 units, with their NUL.
constexpr std::size_t kLongestPath = 32768;

fs::path ProgramPath() {
  for (const std::size_t size : {std::size_t{MAX_PATH}, kLongestPath}) {
    std::wstring path(size, L'\0');
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(size));
    if (length == 0) return {};
    // A path the buffer cannot hold comes back cut to its size.
    if (length < size) return fs::path(path.substr(0, length));
  }
  return {};
}

// Such as "pt-BR"; empty when Windows has no name for it.
std::string DisplayLanguage() {
  wchar_t name[LOCALE_NAME_MAX_LENGTH];
  const LCID language = MAKELCID(::GetUserDefaultUILanguage(), SORT_DEFAULT);
  if (::LCIDToLocaleName(language, name, LOCALE_NAME_MAX_LENGTH, 0) == 0) return {};
  std::string ascii;
  for (const wchar_t* c = name; *c != L'\0'; ++c) {
    if (*c > 0x7F) return {};
    ascii += static_cast<char>(*c);
  }
  return ascii;
}

}  // namespace

void SetUpTranslation() {
  const std::string locale = MessagesLocale(std::getenv, DisplayLanguage());
  const fs::path program = ProgramPath();
  if (program.empty()) return;
  catalogue = FindCatalogue(program.parent_path() / "share" / "locale", kTextDomain, locale);
}

std::string Tr(const char* english) {
  const std::string* translated = catalogue ? catalogue->Find(english) : nullptr;
  return translated != nullptr ? *translated : english;
}

}  // namespace relay::board_check
