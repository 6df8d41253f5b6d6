// A caller that speaks to a panel's socket directly, as another user's
// program might: sends one line and prints what comes back until the panel
// ends the connection (or 3 s pass). Exit status 3 when it cannot connect.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: share_probe SOCKET LINE\n";
    return 2;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, argv[1], sizeof(address.sun_path) - 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    std::cerr << "share_probe: cannot connect: " << std::strerror(errno) << '\n';
    return 3;
  }
  const std::string line = std::string(argv[2]) + '\n';
  if (send(fd, line.data(), line.size(), MSG_NOSIGNAL) < 0) return 0;
  pollfd wait{fd, POLLIN, 0};
  char buffer[256];
  while (poll(&wait, 1, 3000) > 0) {
    const ssize_t got = read(fd, buffer, sizeof(buffer));
    if (got <= 0) break;
    std::cout.write(buffer, got);
  }
  std::cout << std::flush;
  close(fd);
  return 0;
}
