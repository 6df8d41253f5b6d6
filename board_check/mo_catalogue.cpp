#include "board_check/mo_catalogue.h"

#include <fstream>
#include <system_error>

#include "text/utf8.h"

namespace relay::board_check {
namespace {

constexpr std::uint32_t kMagic = 0x950412de;
constexpr std::uint32_t kSwappedMagic = 0xde120495;
// Revisions 0 and 1 share these tables; 1 adds strings that depend on the
// system (formats such as <PRIu64>) after them, which this program has none of.
constexpr std::uint32_t kLastMajorRevision = 1;
constexpr std::uint64_t kHeaderBytes = 28;
constexpr std::uint64_t kEntryBytes = 8;  // a length, then an offset
constexpr std::uint64_t kHashSlotBytes = 4;

// The file's 32-bit words in its own byte order, each read only within it.
// Offsets are 64-bit, so that no sum of the file's words can wrap.
class Words {
 public:
  Words(std::string_view bytes, bool big_endian) : bytes_(bytes), big_endian_(big_endian) {}

  bool Holds(std::uint64_t offset, std::uint64_t length) const {
    return offset <= bytes_.size() && length <= bytes_.size() - offset;
  }

  std::optional<std::uint32_t> At(std::uint64_t offset) const {
    if (!Holds(offset, 4)) return std::nullopt;
    std::uint32_t word = 0;
    for (std::uint64_t i = 0; i < 4; ++i) {
      const auto byte = static_cast<std::uint8_t>(bytes_[offset + (big_endian_ ? i : 3 - i)]);
      word = (word << 8) | byte;
    }
    return word;
  }

  // The string of entry `index` in the table at `table`, if it lies within
  // the file, ends in its NUL and is UTF-8.
  std::optional<std::string_view> String(std::uint64_t table, std::uint32_t index) const {
    const std::uint64_t entry = table + kEntryBytes * index;
    const std::optional<std::uint32_t> length = At(entry);
    const std::optional<std::uint32_t> offset = At(entry + 4);
    if (!length || !offset || !Holds(*offset, std::uint64_t{*length} + 1)) return std::nullopt;
    if (bytes_[*offset + *length] != '\0') return std::nullopt;
    const std::string_view text = bytes_.substr(*offset, *length);
    if (!text::IsValidUtf8(text)) return std::nullopt;
    return text;
  }

 private:
  std::string_view bytes_;
  bool big_endian_;
};

struct Header {
  std::uint32_t revision;
  std::uint32_t count;
  std::uint32_t originals;
  std::uint32_t translations;
  std::uint32_t hash_slots;
  std::uint32_t hash_table;
};

// The words in the byte order the magic number is written in.
std::optional<Words> WordsOf(std::string_view bytes) {
  const Words little_endian(bytes, false);
  const std::optional<std::uint32_t> magic = little_endian.At(0);
  if (magic == kMagic) return little_endian;
  if (magic == kSwappedMagic) return Words(bytes, true);
  return std::nullopt;
}

// The header, if every table it names lies within the file.
std::optional<Header> HeaderOf(const Words& words) {
  if (!words.Holds(0, kHeaderBytes)) return std::nullopt;
  const Header header{*words.At(4),  *words.At(8),  *words.At(12),
                      *words.At(16), *words.At(20), *words.At(24)};
  const std::uint64_t table_bytes = kEntryBytes * header.count;
  const bool sound = header.revision >> 16 <= kLastMajorRevision &&
                     words.Holds(header.originals, table_bytes) &&
                     words.Holds(header.translations, table_bytes) &&
                     (header.hash_slots == 0 ||
                      words.Holds(header.hash_table, kHashSlotBytes * header.hash_slots));
  if (!sound) return std::nullopt;
  return header;
}

// Up to the first NUL: a plural entry's singular, or its first form.
std::string_view FirstPart(std::string_view text) { return text.substr(0, text.find('\0')); }

}  // namespace

std::optional<MoCatalogue> MoCatalogue::Parse(std::string_view bytes) {
  const std::optional<Words> words = WordsOf(bytes);
  if (!words) return std::nullopt;
  const std::optional<Header> header = HeaderOf(*words);
  if (!header) return std::nullopt;
  MoCatalogue catalogue;
  for (std::uint32_t i = 0; i < header->count; ++i) {
    const std::optional<std::string_view> original = words->String(header->originals, i);
    const std::optional<std::string_view> translation = words->String(header->translations, i);
    if (!original || !translation) return std::nullopt;
    // The empty original is the catalogue's own description, no text's.
    if (FirstPart(*original).empty() || FirstPart(*translation).empty()) continue;
    catalogue.translations_.emplace(FirstPart(*original), FirstPart(*translation));
  }
  return catalogue;
}

const std::string* MoCatalogue::Find(std::string_view original) const {
  const auto found = translations_.find(original);
  return found == translations_.end() ? nullptr : &found->second;
}

std::optional<MoCatalogue> ReadMoCatalogue(const std::filesystem::path& path) {
  std::error_code why;
  const std::uintmax_t size = std::filesystem::file_size(path, why);
  if (why || size > kMaxCatalogueBytes) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  std::ifstream file(path, std::ios::binary);
  if (!file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return std::nullopt;
  return MoCatalogue::Parse(bytes);
}

}  // namespace relay::board_check
