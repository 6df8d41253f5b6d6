// The catalogue reader on files made here, byte by byte, in both byte orders
// and damaged in each way a file can be: a damaged file is refused whole,
// never read past its end. Then the catalogue msgfmt compiled for the program.
#include "board_check/mo_catalogue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/board_check/mo_file.h"
#include "tests/support/temporary_folder.h"

namespace relay::board_check {
namespace {

namespace fs = std::filesystem;

using testing::kMoHashSlots;
using testing::kMoOriginals;
using testing::MoFile;

// The first entry is the catalogue's description, as msgfmt writes it.
const std::vector<testing::MoEntry> kEntries = {
    {"", "Content-Type: text/plain; charset=UTF-8\n"},
    {"none", "nenhum"},
    {"relay {0}", "relé {0}"},
    {std::string("file\0files", 10), std::string("arquivo\0arquivos", 16)},
};

constexpr std::uint32_t kTranslations = kMoOriginals + 8 * 4;

void PutWord(std::string& bytes, std::size_t at, std::uint32_t word) {
  testing::PutMoWord(bytes, at, word);
}

std::string Good() { return MoFile(kEntries); }

// The good file with one word of it (little-endian) replaced.
std::string GoodWith(std::size_t at, std::uint32_t word) {
  std::string bytes = Good();
  PutWord(bytes, at, word);
  return bytes;
}

// Entry 1's translation, "nenhum", and where its length and offset are.
constexpr std::size_t kNoneLength = kTranslations + 8;
constexpr std::size_t kNoneOffset = kTranslations + 12;

std::uint32_t OffsetOfNone() {
  const std::string bytes = Good();
  return static_cast<std::uint32_t>(bytes.find(std::string("nenhum\0", 7)));
}

struct FileCase {
  const char* name;
  std::function<std::string()> bytes;
};

// Named in a failure's message by its name, not its bytes.
void PrintTo(const FileCase& row, std::ostream* out) { *out << row.name; }

const FileCase kSound[] = {
    {"AsMsgfmtWritesIt", [] { return Good(); }},
    {"InTheOtherByteOrder", [] { return MoFile(kEntries, true); }},
    {"OfRevisionOneDotFive", [] { return GoodWith(4, 0x0001'0005); }},
    {"WithBytesAfterItsStrings", [] { return Good() + "padding"; }},
    // At the bounds: a string that ends exactly at the file's end.
    {"WithAStringAtTheVeryEnd",
     [] {
       std::string bytes = GoodWith(kNoneOffset, static_cast<std::uint32_t>(Good().size()));
       return bytes + std::string("nenhum\0", 7);
     }},
    {"WithTheHashTableAtTheVeryEnd",
     [] { return GoodWith(24, static_cast<std::uint32_t>(Good().size() - 4 * kMoHashSlots)); }},
};

class SoundFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(SoundFile, GivesEveryTranslation) {
  const std::optional<MoCatalogue> catalogue = MoCatalogue::Parse(GetParam().bytes());
  ASSERT_TRUE(catalogue.has_value());
  EXPECT_EQ(catalogue->Size(), 3u);
  ASSERT_NE(catalogue->Find("none"), nullptr);
  EXPECT_EQ(*catalogue->Find("none"), "nenhum");
  ASSERT_NE(catalogue->Find("relay {0}"), nullptr);
  EXPECT_EQ(*catalogue->Find("relay {0}"), "relé {0}");
  // A plural entry answers for its singular with its first form.
  ASSERT_NE(catalogue->Find("file"), nullptr);
  EXPECT_EQ(*catalogue->Find("file"), "arquivo");
  // The description is no text's translation; what is not there is not.
  EXPECT_EQ(catalogue->Find(""), nullptr);
  EXPECT_EQ(catalogue->Find("files"), nullptr);
  EXPECT_EQ(catalogue->Find("nonE"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(MoCatalogue, SoundFile, ::testing::ValuesIn(kSound),
                         [](const auto& row) { return std::string(row.param.name); });

const FileCase kDamaged[] = {
    {"Empty", [] { return std::string(); }},
    {"WithTheWrongMagic", [] { return GoodWith(0, 0x950412df); }},
    {"OfAnUnknownRevision", [] { return GoodWith(4, 0x0002'0000); }},
    {"WithAHeaderCutShort", [] { return Good().substr(0, 27); }},
    {"CutInsideTheTables", [] { return Good().substr(0, kTranslations + 4); }},
    {"WithoutItsLastNul", [] { return Good().substr(0, Good().size() - 1); }},
    {"CutInsideAString", [] { return Good().substr(0, Good().size() - 3); }},
    // One past the bounds.
    {"WithAStringOneByteTooLong",
     [] {
       std::string bytes = GoodWith(kNoneOffset, static_cast<std::uint32_t>(Good().size()));
       return bytes + "nenhum";
     }},
    {"WithTheHashTableOneBytePastTheEnd",
     [] { return GoodWith(24, static_cast<std::uint32_t>(Good().size() - 4 * kMoHashSlots + 1)); }},
    {"WithTheOriginalsPastTheEnd",
     [] { return GoodWith(12, static_cast<std::uint32_t>(Good().size() - 8 * 4 + 1)); }},
    {"WithTheTranslationsPastTheEnd", [] { return GoodWith(16, 0xFFFF'FFF0); }},
    {"WithAStringOffsetPastTheEnd", [] { return GoodWith(kNoneOffset, 0xFFFF'FFF0); }},
    // Sums that wrap in 32 bits: the offset plus its length, the length plus
    // its NUL, and the table's size.
    {"WithAStringThatWrapsAround",
     [] {
       std::string bytes = GoodWith(kNoneOffset, 0xFFFF'FFF0);
       PutWord(bytes, kNoneLength, 0x20);
       return bytes;
     }},
    {"WithTheLongestLength", [] { return GoodWith(kNoneLength, 0xFFFF'FFFF); }},
    {"WithACountThatWrapsTheTableSize", [] { return GoodWith(8, 0x2000'0000); }},
    {"WithACountTooLargeForTheFile", [] { return GoodWith(8, 5); }},
    {"WithATranslationNotEndedByItsNul",
     [] {
       std::string bytes = Good();
       bytes[OffsetOfNone() + 6] = 'x';
       return bytes;
     }},
    {"WithATranslationNotInUtf8",
     [] {
       std::string bytes = Good();
       bytes[OffsetOfNone()] = '\xFF';
       return bytes;
     }},
    {"WithTheHashTableSizeWrapping", [] { return GoodWith(20, 0x4000'0000); }},
};

class DamagedFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(DamagedFile, IsRefusedWhole) {
  EXPECT_FALSE(MoCatalogue::Parse(GetParam().bytes()).has_value());
}

INSTANTIATE_TEST_SUITE_P(MoCatalogue, DamagedFile, ::testing::ValuesIn(kDamaged),
                         [](const auto& row) { return std::string(row.param.name); });

// The smallest file there is: a header for no strings, its tables at its end.
TEST(MoCatalogue, OfNoStringsHoldsNothing) {
  std::string bytes(28, '\0');
  const std::uint32_t header[] = {0x950412de, 0, 0, 28, 28, 0, 28};
  for (std::size_t i = 0; i < std::size(header); ++i) PutWord(bytes, 4 * i, header[i]);
  const std::optional<MoCatalogue> catalogue = MoCatalogue::Parse(bytes);
  ASSERT_TRUE(catalogue.has_value());
  EXPECT_EQ(catalogue->Size(), 0u);
  PutWord(bytes, 12, 29);  // an empty table one past the end
  EXPECT_FALSE(MoCatalogue::Parse(bytes).has_value());
}

class CatalogueFile : public ::testing::Test {
 protected:
  fs::path Write(const std::string& name, const std::string& bytes) const {
    const fs::path path = folder_.Path() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  testing::TemporaryFolder folder_{"mo-catalogue-test"};
};

TEST_F(CatalogueFile, IsReadUpToTheSizeLimit) {
  std::string bytes = Good();
  bytes.resize(kMaxCatalogueBytes, '\0');
  EXPECT_TRUE(ReadMoCatalogue(Write("at-the-limit.mo", bytes)).has_value());
  bytes += '\0';
  EXPECT_FALSE(ReadMoCatalogue(Write("past-the-limit.mo", bytes)).has_value());
}

TEST_F(CatalogueFile, ThatIsMissingOrAFolderIsNone) {
  EXPECT_FALSE(ReadMoCatalogue(folder_.Path() / "missing.mo").has_value());
  EXPECT_FALSE(ReadMoCatalogue(folder_.Path()).has_value());
}

// The program's own catalogue, as msgfmt compiled it in this build.
TEST(ProgramCatalogue, IsSoundAndSpeaksPortuguese) {
  const std::optional<MoCatalogue> catalogue = ReadMoCatalogue(RELAY_BOARD_CHECK_CATALOGUE);
  ASSERT_TRUE(catalogue.has_value()) << RELAY_BOARD_CHECK_CATALOGUE;
  EXPECT_GT(catalogue->Size(), 100u);
  ASSERT_NE(catalogue->Find("none"), nullptr);
  EXPECT_EQ(*catalogue->Find("none"), "nenhum");
  ASSERT_NE(catalogue->Find("Try 'relay-board-check --help'."), nullptr);
  EXPECT_EQ(*catalogue->Find("Try 'relay-board-check --help'."),
            "Tente 'relay-board-check --help'.");
}

}  // namespace
}  // namespace relay::board_check
