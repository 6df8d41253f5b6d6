#pragma once

#include <string_view>

namespace relay {

// Writes command bytes to the link. Writes nothing while no port is open.
class Sender {
 public:
  virtual ~Sender() = default;
  virtual void Send(std::string_view bytes) = 0;
};

}  // namespace relay
