#pragma once

// A compiled gettext catalogue (a .mo file) read without gettext, for the
// builds whose C library has none: the same file msgfmt makes for glibc.
// Its layout is GNU gettext's: a magic number (0x950412de, in the byte order
// of the machine that wrote it, so either one), a revision, the number of
// strings N, the offsets of the table of originals and of translations, and
// those of an optional hash table; each table holds N pairs of a length and
// an offset, each string ends in a NUL the length leaves out.
//
// Nothing in the file is trusted: a file cut short, an offset or length past
// its end, a string without its NUL or not in UTF-8 makes the whole file
// unusable, and the program speaks English, as it does without a catalogue.
// The lookup is a map built at load, so the originals' order and the hash
// table are not needed (the hash table is checked to lie within the file).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace relay::board_check {

// Far above any catalogue of this program; a larger file is not read.
inline constexpr std::uintmax_t kMaxCatalogueBytes = 16 * 1024 * 1024;

class MoCatalogue {
 public:
  // The catalogue in `bytes`; nullopt unless they are one whole and sound.
  static std::optional<MoCatalogue> Parse(std::string_view bytes);

  // The translation of `original`; nullptr where there is none. A plural
  // entry answers for its singular with its first form, as gettext does.
  const std::string* Find(std::string_view original) const;

  std::size_t Size() const { return translations_.size(); }

 private:
  std::map<std::string, std::string, std::less<>> translations_;
};

// The catalogue in the file at `path`; nullopt when the file cannot be read,
// is larger than kMaxCatalogueBytes or is not sound.
std::optional<MoCatalogue> ReadMoCatalogue(const std::filesystem::path& path);

}  // namespace relay::board_check
