// Which catalogue a program that reads its own catalogues takes: the locale
// as gettext chooses it, then the folders gettext would look in.
#include "board_check/catalogue_search.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/board_check/mo_file.h"
#include "tests/support/temporary_folder.h"

namespace relay::board_check {
namespace {

namespace fs = std::filesystem;

// A variable missing from the map is unset, while one mapped to "" is set but empty; the cases
// need both told apart.
struct LocaleCase {
  std::map<std::string, std::string> variables;
  std::string chosen;
};

TEST(MessagesLocale, FollowsPosixsOrderThenTheSystem) {
  const LocaleCase cases[] = {
      {{{"LC_ALL", "pt_BR.UTF-8"}, {"LC_MESSAGES", "en_US"}, {"LANG", "de_DE"}}, "pt_BR.UTF-8"},
      {{{"LC_MESSAGES", "pt_BR"}, {"LANG", "de_DE"}}, "pt_BR"},
      {{{"LANG", "pt_BR.UTF-8"}}, "pt_BR.UTF-8"},
      // Set but empty is as not set.
      {{{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "C"}}, "C"},
      {{{"LC_ALL", ""}}, "pt-BR"},
      {{{"LANGUAGE", "de"}, {"LC_CTYPE", "de_DE"}}, "pt-BR"},
      {{}, "pt-BR"},
  };
  for (const LocaleCase& row : cases) {
    // Stands in for getenv: null for an unset variable, otherwise a pointer into the row's own
    // map, which outlives the call.
    const auto variable = [&](const char* name) -> const char* {
      const auto found = row.variables.find(name);
      return found == row.variables.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(MessagesLocale(variable, "pt-BR"), row.chosen)
        << ::testing::PrintToString(row.variables);
  }
}

TEST(CatalogueLanguages, AreTheLanguageWithItsCountryThenAlone) {
  // The expected lists are in search order. What follows "." or "@" is dropped and "-" becomes
  // "_", so "sr-Latn-RS" gives "sr_Latn_RS", then "sr". A locale holding a slash or backslash
  // gives no languages at all, since each language becomes a folder name in the search path.
  const std::map<std::string, std::vector<std::string>> cases = {
      {"pt_BR.UTF-8", {"pt_BR", "pt"}},
      {"pt_BR@euro", {"pt_BR", "pt"}},
      {"pt_BR", {"pt_BR", "pt"}},
      {"pt-BR", {"pt_BR", "pt"}},  // as Windows names it
      {"pt", {"pt"}},
      {"sr-Latn-RS", {"sr_Latn_RS", "sr"}},
      {"C", {}},
      {"C.UTF-8", {}},
      {"POSIX", {}},
      {"", {}},
      {".UTF-8", {}},
      {"../pt_BR", {}},
      {"pt_BR/..", {}},
      {"pt\\BR", {}},
  };
  for (const auto& [locale, languages] : cases)
    EXPECT_EQ(CatalogueLanguages(locale), languages) << locale;
}

class CatalogueFolders : public ::testing::Test {
 protected:
  // A catalogue of one entry, "none" in `language`'s own words.
  void Put(const std::string& language, const std::string& none, bool sound = true) {
    const fs::path folder = root_.Path() / language / "LC_MESSAGES";
    fs::create_directories(folder);
    std::string bytes = testing::MoFile({{"none", none}});
    if (!sound) bytes.pop_back();  // the last NUL
    // The unnamed stream closes at the end of this statement, so the whole file is on disk before
    // NoneIn looks for it.
    std::ofstream(folder / "domain.mo", std::ios::binary) << bytes;
  }

  // Tells a search that found no catalogue from a catalogue lacking the entry, so a failed
  // expectation shows which happened. The text is copied out before the catalogue that holds it is
  // destroyed.
  std::string NoneIn(const std::string& locale) const {
    const std::optional<MoCatalogue> catalogue = FindCatalogue(root_.Path(), "domain", locale);
    if (!catalogue) return "(no catalogue)";
    const std::string* none = catalogue->Find("none");
    return none != nullptr ? *none : "(not translated)";
  }

  testing::TemporaryFolder root_{"catalogue-search-test"};
};

// The two catalogues word "none" differently, so the answer shows which was taken. "pt_PT" has no
// folder here and falls back to "pt".
TEST_F(CatalogueFolders, TheCountrysFirstThenTheLanguages) {
  Put("pt_BR", "nenhum");
  Put("pt", "nenhum (pt)");
  EXPECT_EQ(NoneIn("pt_BR.UTF-8"), "nenhum");
  EXPECT_EQ(NoneIn("pt-BR"), "nenhum");
  EXPECT_EQ(NoneIn("pt_PT"), "nenhum (pt)");
  EXPECT_EQ(NoneIn("de_DE"), "(no catalogue)");
  EXPECT_EQ(NoneIn("C"), "(no catalogue)");
}

TEST_F(CatalogueFolders, ADamagedOneIsPassedOver) {
  Put("pt_BR", "nenhum", false);
  // Asked before "pt" exists: the damaged file alone must count as no catalogue. Only then does
  // the second lookup prove the fallback.
  EXPECT_EQ(NoneIn("pt_BR"), "(no catalogue)");
  Put("pt", "nenhum (pt)");
  EXPECT_EQ(NoneIn("pt_BR"), "nenhum (pt)");
}

}  // namespace
}  // namespace relay::board_check
