#pragma once

// Compiled catalogues made byte by byte for the tests, laid out as msgfmt
// lays them out: the header, the table of originals at kMoOriginals, that of
// translations right after it, a hash table of kMoHashSlots empty slots,
// then the originals' strings and the translations', each with its NUL; the
// last translation's NUL is the file's last byte.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace relay::testing {

struct MoEntry {
  std::string original;
  std::string translation;
};

inline constexpr std::uint32_t kMoOriginals = 28;
inline constexpr std::uint32_t kMoHashSlots = 3;

std::string MoFile(const std::vector<MoEntry>& entries, bool big_endian = false);

// Writes `word` at `at` in the byte order given.
void PutMoWord(std::string& bytes, std::size_t at, std::uint32_t word, bool big_endian = false);

}  // namespace relay::testing
