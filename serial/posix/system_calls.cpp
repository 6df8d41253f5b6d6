#include "serial/posix/system_calls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "serial/posix/device_control.h"

namespace relay::serial::posix {
namespace {

// Adapters for the calls whose C declarations are variadic.
int OpenFile(const char* path, int flags) { return ::open(path, flags); }
int Control(int fd, unsigned long request, void* argument) {
  return ::ioctl(fd, request, argument);
}
int FileControl(int fd, int command, int argument) { return ::fcntl(fd, command, argument); }
int StatusOf(const char* path, struct stat* into) { return ::stat(path, into); }

}  // namespace

// Filled by position, so the entries must stay in the order in which SystemCalls declares its
// members.
constexpr SystemCalls kRealSystemCalls{
    OpenFile,    ::close, ::read,   ::write,     ::poll,      Control,
    FileControl, ::flock, StatusOf, ::tcgetattr, ::tcsetattr,
};

int DeviceControl(int fd, unsigned long request, void* argument) {
  return Sys().ioctl(fd, request, argument);
}

}  // namespace relay::serial::posix
