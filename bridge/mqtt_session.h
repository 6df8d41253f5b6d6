#pragma once

// One connection to the broker, through Debian's libmosquitto (the Eclipse
// Mosquitto project's own client library): the only file that knows it.
// A thread of the session's own runs the library's network loop, calls the
// handlers, and connects again after a loss with a back-off of 1 s doubling
// up to 30 s; publishing is safe from any thread. The library's own threaded
// loop is not used: it gives up for good on some losses (a TLS connection's
// broker gone, a name that does not resolve), and a bridge must not. The
// will is registered with the broker at every connect, so the broker tells
// it for us when the connection dies.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>

struct mosquitto;
struct mosquitto_message;

namespace relay::bridge {

struct SessionSettings {
  std::string host;
  int port = 1883;
  std::string username;  // none when empty
  std::string password;
  std::filesystem::path ca_file;  // TLS, the broker's certificate and name verified
  std::string client_id;
  std::string will_topic;  // retained
  std::string will_payload;
};

struct SessionHandlers {
  // On every connect that the broker accepted: subscribe and publish here.
  std::function<void()> connected;
  // On every loss of an accepted connection, with why.
  std::function<void(const std::string& why)> lost;
  std::function<void(const std::string& topic, std::string_view payload)> message;
  // What the library has to say about a connection that did not happen.
  std::function<void(const std::string& line)> trouble;
};

// The library's set-up, once for the whole program, before any session.
class MqttLibrary {
 public:
  MqttLibrary();
  ~MqttLibrary();
  MqttLibrary(const MqttLibrary&) = delete;
  MqttLibrary& operator=(const MqttLibrary&) = delete;
  static std::string Version();
};

class MqttSession {
 public:
  // Sets the session up, not connecting yet. Throws std::runtime_error when
  // it cannot be set up at all (such as a CA file that is no certificate).
  MqttSession(const SessionSettings& settings, SessionHandlers handlers);
  // Disconnects, if Finish has not, and stops the library's thread.
  ~MqttSession();
  MqttSession(const MqttSession&) = delete;
  MqttSession& operator=(const MqttSession&) = delete;

  // Starts the session's thread, which connects and keeps trying; the
  // handlers run from here on. Apart from the constructor so that whoever
  // the handlers reach, the session's owner included, is ready for them:
  // a broker may accept the connection before a constructor has returned.
  // Once only.
  void Start();

  // At least once, while connected; nothing otherwise (the connected
  // handler publishes again what matters).
  void Publish(const std::string& topic, std::string_view payload, bool retain);
  void Subscribe(const std::string& filter);
  // A last retained message, waited for up to `limit` until the broker has
  // it, then a clean disconnect: the broker then tells no will.
  void Finish(const std::string& topic, std::string_view payload, std::chrono::milliseconds limit);

 private:
  static void OnConnect(mosquitto* client, void* self, int code);
  static void OnDisconnect(mosquitto* client, void* self, int code);
  static void OnMessage(mosquitto* client, void* self, const mosquitto_message* message);
  static void OnPublish(mosquitto* client, void* self, int id);
  static void OnLog(mosquitto* client, void* self, int level, const char* text);
  void Configure(const SessionSettings& settings);
  void Run();
  bool Stopping();
  bool Connected();
  bool WaitUnlessStopping(std::chrono::seconds delay);
  void StopThread();

  const SessionHandlers handlers_;
  const std::string host_;
  const int port_;
  mosquitto* client_ = nullptr;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool connected_ = false;
  bool accepted_since_retry_ = false;  // a connect the broker took: back to the first delay
  bool finished_ = false;
  bool stopping_ = false;
  std::set<int> in_flight_;  // ids of Finish's message not yet acknowledged
  std::thread thread_;
};

}  // namespace relay::bridge
