/*
 * Builds a binary catalogue in one string. Header, tables and hash slots get their full zeroed
 * size first, so their words can be written in place while the texts are appended behind them.
 */
#include "tests/board_check/mo_file.h"

namespace relay::testing {

void PutMoWord(std::string& bytes, std::size_t at, std::uint32_t word, bool big_endian) {
  // Writes over four bytes that must already exist; the string never grows here.
  for (std::size_t i = 0; i < 4; ++i) {
    const std::size_t shift = 8 * (big_endian ? 3 - i : i);
    bytes[at + i] = static_cast<char>((word >> shift) & 0xFFu);
  }
}

std::string MoFile(const std::vector<MoEntry>& entries, bool big_endian) {
  const auto count = static_cast<std::uint32_t>(entries.size());
  const std::uint32_t translations = kMoOriginals + 8 * count;
  const std::uint32_t hash_table = translations + 8 * count;
  // Two entries put translations at 44, the hash table at 60 and the first text at 72.
  std::string bytes(hash_table + 4 * kMoHashSlots, '\0');
  const std::uint32_t header[] = {0x950412de,   0,         count, kMoOriginals, translations,
                                  kMoHashSlots, hash_table};
  for (std::size_t i = 0; i < std::size(header); ++i)
    PutMoWord(bytes, 4 * i, header[i], big_endian);
  const auto add = [&](std::uint32_t table, std::uint32_t index, const std::string& text) {
    PutMoWord(bytes, table + 8 * index, static_cast<std::uint32_t>(text.size()), big_endian);
    // The size before appending is the text's offset, so this must precede the append.
    PutMoWord(bytes, table + 8 * index + 4, static_cast<std::uint32_t>(bytes.size()), big_endian);
    bytes += text;
    bytes += '\0';
  };
  for (std::uint32_t i = 0; i < count; ++i) add(kMoOriginals, i, entries[i].original);
  for (std::uint32_t i = 0; i < count; ++i) add(translations, i, entries[i].translation);
  return bytes;
}

}  // namespace relay::testing
