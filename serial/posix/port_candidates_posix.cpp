#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>
#include <system_error>
#include <tuple>

#include "os/runtime_folder.h"
#include "serial/port_discovery.h"
#include "serial/published_ports.h"

namespace relay::serial {

namespace fs = std::filesystem;

namespace {

// Families of serial devices under /dev, in the order they are offered. USB
// and ACM adapters come first: a board on the bench is nearly always one.
// Simulated boards rank between them and the machine's own ports.
constexpr std::array<std::string_view, 2> kAdapterFamilies = {"ttyUSB", "ttyACM"};
constexpr std::array<std::string_view, 3> kBuiltInFamilies = {"ttyS", "ttyAMA", "rfcomm"};
constexpr int kSimulatedRank = static_cast<int>(kAdapterFamilies.size());

struct Candidate {
  int rank;
  unsigned long number;
  std::string name;
  fs::path path;

  bool operator<(const Candidate& other) const {
    return std::tie(rank, number, name) < std::tie(other.rank, other.number, other.name);
  }
};

// The family rank and number of a device name such as "ttyUSB3"; rank -1
// when the name is no serial device of a known family.
std::pair<int, unsigned long> Classify(std::string_view name) {
  auto match = [&](std::string_view family, int rank) -> std::pair<int, unsigned long> {
    if (!name.starts_with(family) || name.size() == family.size()) return {-1, 0};
    const std::string_view digits = name.substr(family.size());
    unsigned long number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || end != digits.data() + digits.size()) return {-1, 0};
    return {rank, number};
  };
  for (std::size_t i = 0; i < kAdapterFamilies.size(); ++i)
    if (auto found = match(kAdapterFamilies[i], static_cast<int>(i)); found.first >= 0)
      return found;
  for (std::size_t i = 0; i < kBuiltInFamilies.size(); ++i)
    if (auto found = match(kBuiltInFamilies[i], kSimulatedRank + 1 + static_cast<int>(i));
        found.first >= 0)
      return found;
  return {-1, 0};
}

// A device node, or a link (a udev alias or a test's stand-in); the probe
// decides whether it is a usable terminal.
bool IsDeviceOrLink(const fs::directory_entry& entry) {
  std::error_code ec;
  return entry.is_symlink(ec) || entry.is_character_file(ec);
}

void AddDevices(const fs::path& dir, std::vector<Candidate>& out) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    const auto [rank, number] = Classify(name);
    if (rank >= 0 && IsDeviceOrLink(entry)) out.push_back({rank, number, name, entry.path()});
  }
}

// Links of simulators that run now. A link whose simulator is gone is left
// out: its pseudo-terminal may since have become somebody's shell.
void AddPublished(const fs::path& dir, std::vector<Candidate>& out) {
  // Anyone able to write to that folder or its parent could plant a link to
  // any device.
  if (!relay::os::IsPrivateRuntimeFolder(dir)) return;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (entry.is_symlink(ec) && LivePublisher(entry.path()))
      out.push_back({kSimulatedRank, 0, entry.path().filename().string(), entry.path()});
  }
}

// "ttyUSB*, ttyACM*, ttyS*, ttyAMA* or rfcomm*".
std::string FamilyPatterns() {
  std::vector<std::string_view> families(kAdapterFamilies.begin(), kAdapterFamilies.end());
  families.insert(families.end(), kBuiltInFamilies.begin(), kBuiltInFamilies.end());
  std::string text;
  for (std::size_t i = 0; i < families.size(); ++i) {
    if (i > 0) text += i + 1 == families.size() ? " or " : ", ";
    text += std::string(families[i]) + '*';
  }
  return text;
}

// A folder that is there but open to others is passed over (AddPublished).
std::string WhyNoPublishedBoard(const fs::path& dir) {
  std::error_code ec;
  if (fs::exists(dir, ec) && !relay::os::IsPrivateRuntimeFolder(dir))
    return "the simulated boards' folder " + dir.string() +
           " is not looked at, as others may write to it";
  return "no simulated board is published in " + dir.string();
}

}  // namespace

DiscoveryPlaces SystemDiscoveryPlaces() {
  return {"/dev", PublishedPortsDir(), "/sys", "/dev/serial/by-id"};
}

std::vector<std::string> CandidatePorts(const DiscoveryPlaces& places) {
  std::vector<Candidate> found;
  AddDevices(places.device_dir, found);
  AddPublished(places.published_dir, found);
  std::sort(found.begin(), found.end());
  std::vector<std::string> names;
  names.reserve(found.size());
  for (const Candidate& c : found) names.push_back(c.path.string());
  return names;
}

std::string WhyNoCandidates(const DiscoveryPlaces& places) {
  std::string text =
      "no device under " + places.device_dir.string() + " matches " + FamilyPatterns();
  if (!places.published_dir.empty()) text += ", and " + WhyNoPublishedBoard(places.published_dir);
  return text;
}

}  // namespace relay::serial
