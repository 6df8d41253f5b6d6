// The session against a broker played here on 127.0.0.1: enough of one to
// take the connection and accept it.
#include "bridge/mqtt_session.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "os/posix/unique_fd.h"

namespace relay::bridge {
namespace {

using namespace std::chrono_literals;
using relay::os::UniqueFd;

constexpr auto kPatience = 10s;  // bounds every wait; never reached when all is well
// Far longer than a connection on this host takes to reach the broker.
constexpr auto kUnstartedLook = 300ms;

class FakeBroker {
 public:
  FakeBroker() : listener_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    auto* raw = reinterpret_cast<sockaddr*>(&address);
    if (!listener_.Valid() || bind(listener_.Get(), raw, size) != 0 ||
        listen(listener_.Get(), 1) != 0 || getsockname(listener_.Get(), raw, &size) != 0)
      ADD_FAILURE() << "no listening socket on 127.0.0.1";
    port_ = ntohs(address.sin_port);
  }

  int Port() const { return port_; }

  // The next client within `limit`; none when nobody came.
  UniqueFd Accept(std::chrono::milliseconds limit) {
    pollfd watched{listener_.Get(), POLLIN, 0};
    if (poll(&watched, 1, static_cast<int>(limit.count())) <= 0) return UniqueFd();
    return UniqueFd(accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
  }

  // Takes the client's CONNECT and accepts it.
  static bool Welcome(const UniqueFd& client) {
    pollfd watched{client.Get(), POLLIN, 0};
    std::array<char, 512> connect{};
    if (poll(&watched, 1, static_cast<int>(kPatience / 1ms)) <= 0 ||
        read(client.Get(), connect.data(), connect.size()) <= 0)
      return false;
    constexpr std::array<char, 4> kConnack{0x20, 0x02, 0x00, 0x00};
    return write(client.Get(), kConnack.data(), kConnack.size()) ==
           static_cast<ssize_t>(kConnack.size());
  }

 private:
  UniqueFd listener_;
  int port_ = 0;
};

// The owner keeps the session in a member that the handlers use, so nothing
// may reach the broker, whose accepting runs them, before Start.
TEST(MqttSession, ConnectsOnlyOnceStartedAndThenTellsTheConnect) {
  FakeBroker broker;
  const MqttLibrary library;
  std::mutex mutex;
  std::condition_variable changed;
  bool connected = false;
  const SessionSettings settings{"127.0.0.1",    broker.Port(),   {},       {}, {},
                                 "session-test", "tele/test/LWT", "Offline"};
  MqttSession session(settings, {[&] {
                                   {
                                     std::lock_guard lock(mutex);
                                     connected = true;
                                   }
                                   changed.notify_all();
                                 },
                                 {},
                                 {},
                                 {}});
  EXPECT_FALSE(broker.Accept(kUnstartedLook).Valid());

  session.Start();
  const UniqueFd client = broker.Accept(kPatience);
  ASSERT_TRUE(client.Valid());
  ASSERT_TRUE(FakeBroker::Welcome(client));
  std::unique_lock lock(mutex);
  EXPECT_TRUE(changed.wait_for(lock, kPatience, [&] { return connected; }));
}

}  // namespace
}  // namespace relay::bridge
