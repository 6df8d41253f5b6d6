#include <libintl.h>
#include <unistd.h>

#include <array>
#include <clocale>
#include <filesystem>
#include <system_error>

#include "board_check/translation.h"

namespace relay::board_check {
namespace {

namespace fs = std::filesystem;

// The catalogues of a program run from where it was built or unpacked come
// with it; those of an installed one are where it was installed.
fs::path CatalogueFolder() {
  std::error_code why;
  const fs::path program = fs::read_symlink("/proc/self/exe", why);
  if (!why) {
    const fs::path beside = program.parent_path().parent_path() / "share" / "locale";
    if (fs::is_directory(beside, why)) return beside;
  }
  return RELAY_BOARD_CHECK_LOCALEDIR;
}

}  // namespace

// Only the messages' category: numbers in the JSON and JUnit output keep
// their point whatever the locale writes them with.
void SetUpTranslation() {
  std::setlocale(LC_MESSAGES, "");
  bindtextdomain(kTextDomain, CatalogueFolder().c_str());
  bind_textdomain_codeset(kTextDomain, "UTF-8");
}

std::string Tr(const char* english) { return dgettext(kTextDomain, english); }

}  // namespace relay::board_check
