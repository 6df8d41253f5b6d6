// Why a port did not open, from what Linux shows: the device's group and the
// user's groups, /proc for the programs holding it or known to grab USB
// serial adapters.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "os/error.h"
#include "serial/port_diagnosis.h"

namespace relay::serial {
namespace {

namespace fs = std::filesystem;

struct Process {
  std::string pid;
  std::string name;
};

// Reads the first line of comm without its newline; a process that has ended in the meantime gives
// an empty name.
std::string Name(const fs::path& process_dir) {
  std::ifstream comm(process_dir / "comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

std::vector<fs::path> ProcessDirs(const fs::path& proc) {
  std::vector<fs::path> dirs;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(proc, error)) {
    const std::string name = entry.path().filename().string();
    // Process directories are named by digits alone: 812 is kept, while self and meminfo are
    // passed over.
    if (!name.empty() && std::all_of(name.begin(), name.end(), ::isdigit))
      dirs.push_back(entry.path());
  }
  return dirs;
}

// The links under fd hold resolved paths, so the device must be canonical already. A link that
// cannot be read gives an empty path, which does not match it.
bool HasOpen(const fs::path& process_dir, const fs::path& device) {
  std::error_code error;
  for (const auto& fd : fs::directory_iterator(process_dir / "fd", error)) {
    std::error_code unreadable;
    if (fs::read_symlink(fd.path(), unreadable) == device) return true;
  }
  return false;
}

// Whether a /proc/locks line, such as "1: FLOCK  ADVISORY  WRITE 4242
// 00:19:6 0 EOF", is a whole-file lock on the device; its pid if so.
std::optional<std::string> FlockHolder(const std::string& line, const struct stat& device) {
  std::istringstream fields(line);
  std::string number, kind, mode, access, pid, where;
  fields >> number >> kind >> mode >> access >> pid >> where;  // a waiter's "->" fails here
  unsigned major_number = 0, minor_number = 0;
  unsigned long long inode = 0;
  if (kind != "FLOCK" ||
      std::sscanf(where.c_str(), "%x:%x:%llu", &major_number, &minor_number, &inode) != 3)
    return std::nullopt;
  if (inode != device.st_ino || makedev(major_number, minor_number) != device.st_dev)
    return std::nullopt;
  return pid;
}

// The processes holding the lock the panel and relayctl take on a port.
std::vector<std::string> LockHolders(const fs::path& device, const fs::path& proc) {
  struct stat st {};
  std::vector<std::string> pids;
  if (::stat(device.c_str(), &st) != 0) return pids;
  std::ifstream locks(proc / "locks");
  for (std::string line; std::getline(locks, line);)
    if (auto pid = FlockHolder(line, st)) pids.push_back(std::move(*pid));
  return pids;
}

// Programs other than this one holding the device: those with its lock
// when any has it (a simulated board keeps its own end open without one, and
// is no holder), else every one with the device open. The user may see only
// their own processes, which is what they can act on anyway.
std::vector<Process> Holders(const fs::path& device, const fs::path& proc) {
  std::error_code error;
  const fs::path real = fs::canonical(device, error);
  std::vector<Process> holders;
  if (error) return holders;
  const std::string self = std::to_string(::getpid());
  const std::vector<std::string> locked = LockHolders(real, proc);
  for (const fs::path& dir : ProcessDirs(proc)) {
    const std::string pid = dir.filename().string();
    const bool holds = locked.empty()
                           ? HasOpen(dir, real)
                           : std::find(locked.begin(), locked.end(), pid) != locked.end();
    if (pid != self && holds) holders.push_back({pid, Name(dir)});
  }
  return holders;
}

// Needs an exact match with comm, which Linux cuts to 15 characters, so a longer program name
// would not be found.
bool Running(const std::string& program, const fs::path& proc) {
  for (const fs::path& dir : ProcessDirs(proc))
    if (Name(dir) == program) return true;
  return false;
}

bool IsUsbAdapterName(const std::string& device) {
  const std::string name = fs::path(device).filename().string();
  return name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0;
}

std::string DeviceGroup(const std::string& device) {
  struct stat st {};
  if (::stat(device.c_str(), &st) != 0) return {};
  const group* owner = ::getgrgid(st.st_gid);
  // A gid that has no name in the group database comes back as digits, for example 1234.
  return owner != nullptr ? owner->gr_name : std::to_string(st.st_gid);
}

bool ActiveInThisLogin(gid_t gid) {
  if (::getegid() == gid) return true;
  // The first call only asks how many groups there are; max turns a failure's -1 into 0, since
  // cast to size_t it would be a huge size.
  std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
  const int count = ::getgroups(static_cast<int>(groups.size()), groups.data());
  return count > 0 && std::find(groups.begin(), groups.begin() + count, gid) != groups.end();
}

bool JoinedInTheGroupDatabase(const group& wanted) {
  const passwd* user = ::getpwuid(::getuid());
  if (user == nullptr) return false;
  int count = 64;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  // When 64 entries are too few, the call fails and sets count to the number needed, so one retry
  // with a larger vector follows.
  if (::getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0) {
    groups.resize(static_cast<std::size_t>(count));
    if (::getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0) return false;
  }
  // The search stops at count: with 3 groups, the other 61 entries are still 0 and would wrongly
  // match gid 0.
  return std::find(groups.begin(), groups.begin() + count, wanted.gr_gid) != groups.begin() + count;
}

// The groups whose whole purpose is serial ports. Any other group a device
// may belong to (root, tty, disk, ...) grants far more than one port, so it
// is never suggested for joining.
bool IsSerialGroup(const std::string& name) {
  static constexpr std::string_view kSerialGroups[] = {"dialout", "uucp"};
  return std::find(std::begin(kSerialGroups), std::end(kSerialGroups), name) !=
         std::end(kSerialGroups);
}

std::string PermissionAdvice(const std::string& device) {
  const std::string group_name = DeviceGroup(device);
  const group* wanted = ::getgrnam(group_name.c_str());
  if (wanted == nullptr) return {};
  if (!IsSerialGroup(group_name))
    return "; it belongs to group " + group_name +
           ", which is not a serial-port group: have the device given to group dialout (a udev "
           "rule with GROUP=\"dialout\") rather than joining " +
           group_name;
  if (ActiveInThisLogin(wanted->gr_gid)) return {};
  if (JoinedInTheGroupDatabase(*wanted))
    return "; group " + group_name + " is not active in this login yet: log out and in again";
  return "; your user is not in group " + group_name + " (sudo usermod -aG " + group_name +
         " $USER, then log in again)";
}

std::string HolderAdvice(const std::string& device, const DiagnosisPlaces& places) {
  std::string text;
  // The first holder opens the parenthesis and later ones follow a comma: (pid 12, cat, pid 40,
  // screen).
  for (const Process& holder : Holders(device, places.proc))
    text += (text.empty() ? " (pid " : ", pid ") + holder.pid + ", " + holder.name;
  return text.empty() ? text : text + ")";
}

std::string GrabberAdvice(const std::string& device, const DiagnosisPlaces& places) {
  if (!IsUsbAdapterName(device)) return {};
  std::string text;
  if (Running("ModemManager", places.proc))
    text += "; ModemManager is running and is known to grab USB serial adapters";
  if (Running("brltty", places.proc))
    text += "; brltty is running and is known to claim USB serial adapters";
  return text;
}

}  // namespace

std::string DiagnoseOpenFailure(const std::string& device, std::error_code why,
                                const DiagnosisPlaces& places) {
  std::string line = device + ": " + relay::os::Describe(why);
  if (why == std::errc::permission_denied) line += PermissionAdvice(device);
  if (why == std::errc::device_or_resource_busy) line += HolderAdvice(device, places);
  if (why == std::errc::permission_denied || why == std::errc::device_or_resource_busy)
    line += GrabberAdvice(device, places);
  return line;
}

}  // namespace relay::serial
