/*
 * Finds the message catalogue for a locale: MessagesLocale chooses the locale's name,
 * CatalogueLanguages reduces a name to folder names, and FindCatalogue returns the first catalogue
 * that can be read from those folders.
 */
#include "board_check/catalogue_search.h"

#include <algorithm>

namespace relay::board_check {
namespace {

bool IsNamePart(char c) {
  // A '/' is refused, so an accepted name is a single folder.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

std::string MessagesLocale(const std::function<const char*(const char*)>& variable,
                           std::string_view system_language) {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = variable(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return std::string(system_language);
}

std::vector<std::string> CatalogueLanguages(std::string_view locale) {
  // Neither the character set nor the variant (".UTF-8", "@euro") names a
  // catalogue; Windows writes "pt-BR" for gettext's "pt_BR".
  std::string name(locale.substr(0, locale.find_first_of(".@")));
  // Must come before the test below, since IsNamePart does not accept '-'.
  std::replace(name.begin(), name.end(), '-', '_');
  if (name.empty() || name == "C" || name == "POSIX" ||
      !std::all_of(name.begin(), name.end(), IsNamePart))
    return {};
  std::vector<std::string> languages{name};
  // A name that begins with '_' would otherwise add an empty language.
  if (const std::size_t country = name.find('_'); country != std::string::npos && country > 0)
    languages.push_back(name.substr(0, country));
  return languages;
}

std::optional<MoCatalogue> FindCatalogue(const std::filesystem::path& locale_folder,
                                         std::string_view domain, std::string_view locale) {
  const std::string file = std::string(domain) + ".mo";
  for (const std::string& language : CatalogueLanguages(locale)) {
    // An unreadable "pt_BR" catalogue is passed over, and "pt" is still tried.
    if (auto catalogue = ReadMoCatalogue(locale_folder / language / "LC_MESSAGES" / file))
      return catalogue;
  }
  return std::nullopt;
}

}  // namespace relay::board_check
