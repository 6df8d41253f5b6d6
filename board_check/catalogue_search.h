#pragma once

// Which catalogue speaks to the user, for the builds that read catalogues
// themselves (mo_catalogue.h) rather than through the C library's gettext:
// the locale chosen as gettext chooses it, and its catalogue found where
// gettext would look, LOCALE_FOLDER/LANGUAGE/LC_MESSAGES/DOMAIN.mo.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board_check/mo_catalogue.h"

namespace relay::board_check {

// The locale the messages follow: the first of LC_ALL, LC_MESSAGES and LANG
// that `variable` gives a value for that is not empty, in POSIX's order;
// else `system_language`, the system's own choice (on Windows the user's
// display language, such as "pt-BR").
std::string MessagesLocale(const std::function<const char*(const char*)>& variable,
                           std::string_view system_language);

// The catalogue folders' names to look in for `locale`, the most specific
// first: "pt_BR.UTF-8", "pt_BR@euro" and "pt-BR" give "pt_BR", then "pt".
// None for the C and POSIX locales, whose messages are the program's own,
// nor for a name that is not letters, digits, '_' and '-'.
std::vector<std::string> CatalogueLanguages(std::string_view locale);

// The first sound catalogue of `domain` for `locale` under `locale_folder`;
// nullopt when there is none.
std::optional<MoCatalogue> FindCatalogue(const std::filesystem::path& locale_folder,
                                         std::string_view domain, std::string_view locale);

}  // namespace relay::board_check
