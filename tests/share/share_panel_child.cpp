// A panel's serial side sharing one port, as a process of its own, for the
// tests that kill a panel: prints "ready" once it serves, then waits.
#include <unistd.h>

#include <iostream>

#include "tests/support/fake_panel.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: share_panel_child DEVICE\n";
    return 2;
  }
  relay::testing::FakePanel panel(argv[1]);
  if (!panel.Serving()) return 1;
  std::cout << "ready" << std::endl;
  char byte = 0;
  while (read(STDIN_FILENO, &byte, 1) > 0) {
  }
  pause();
}
