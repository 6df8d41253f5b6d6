#include "bridge/mqtt_session.h"

#include <mosquitto.h>

#include <algorithm>
#include <csignal>
#include <stdexcept>
#include <utility>

namespace relay::bridge {
namespace {

constexpr int kQos = 1;  // what the bridge publishes; commands come at most once
constexpr int kCommandQos = 0;
constexpr int kKeepAliveSeconds = 30;
constexpr std::chrono::seconds kFirstRetry{1};
constexpr std::chrono::seconds kLongestRetry{30};
// How long the network loop sleeps at most with nothing to do: keep-alive
// pings are sent from it, and publishing from another thread wakes it.
constexpr int kLoopWaitMs = 1000;
constexpr std::chrono::seconds kAnswerLimit{5};

void Check(int code, const std::string& what) {
  if (code != MOSQ_ERR_SUCCESS) throw std::runtime_error(what + ": " + mosquitto_strerror(code));
}

MqttSession& Self(void* self) { return *static_cast<MqttSession*>(self); }

}  // namespace

// TLS writes through OpenSSL, which does not ask the kernel to spare the
// program SIGPIPE: a broker gone in the middle of a write must be an error
// the library reconnects after, not the end of the bridge.
MqttLibrary::MqttLibrary() {
  std::signal(SIGPIPE, SIG_IGN);
  mosquitto_lib_init();
}
MqttLibrary::~MqttLibrary() { mosquitto_lib_cleanup(); }

std::string MqttLibrary::Version() {
  int major = 0, minor = 0, revision = 0;
  mosquitto_lib_version(&major, &minor, &revision);
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(revision);
}

MqttSession::MqttSession(const SessionSettings& settings, SessionHandlers handlers)
    : handlers_(std::move(handlers)), host_(settings.host), port_(settings.port) {
  client_ = mosquitto_new(settings.client_id.c_str(), true, this);
  if (client_ == nullptr) throw std::runtime_error("cannot make an MQTT client");
  try {
    Configure(settings);
  } catch (...) {
    mosquitto_destroy(client_);
    throw;
  }
}

void MqttSession::Start() {
  thread_ = std::thread([this] { Run(); });
}

MqttSession::~MqttSession() {
  StopThread();
  mosquitto_destroy(client_);
}

// Connects without blocking, so that a stop is seen at once; a broker not
// there yet is tried again like a lost one. An attempt the broker has not
// answered within kAnswerLimit is given up: the library would wait for its
// keep-alive, a minute, on a TLS connection whose broker is not there.
void MqttSession::Run() {
  std::chrono::seconds delay = kFirstRetry;
  int code = mosquitto_connect_async(client_, host_.c_str(), port_, kKeepAliveSeconds);
  for (;;) {
    const auto attempt = std::chrono::steady_clock::now();
    while (code == MOSQ_ERR_SUCCESS && !Stopping() &&
           (Connected() || std::chrono::steady_clock::now() - attempt < kAnswerLimit))
      code = mosquitto_loop(client_, kLoopWaitMs, 1);
    {
      std::lock_guard lock(mutex_);
      if (std::exchange(accepted_since_retry_, false)) delay = kFirstRetry;
    }
    if (!WaitUnlessStopping(delay)) return;
    delay = std::min(delay * 2, kLongestRetry);
    code = mosquitto_reconnect_async(client_);
  }
}

bool MqttSession::Connected() {
  std::lock_guard lock(mutex_);
  return connected_;
}

bool MqttSession::Stopping() {
  std::lock_guard lock(mutex_);
  return stopping_;
}

// False once the session is stopping.
bool MqttSession::WaitUnlessStopping(std::chrono::seconds delay) {
  std::unique_lock lock(mutex_);
  return !changed_.wait_for(lock, delay, [this] { return stopping_; });
}

// The loop sees the disconnect (or a closed socket) within its wait.
void MqttSession::StopThread() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  mosquitto_disconnect(client_);
  if (thread_.joinable()) thread_.join();
}

// TLS verifies the broker's certificate against the CA and its name against
// the host: the library's default, which nothing here turns off.
void MqttSession::Configure(const SessionSettings& settings) {
  mosquitto_connect_callback_set(client_, OnConnect);
  mosquitto_disconnect_callback_set(client_, OnDisconnect);
  mosquitto_message_callback_set(client_, OnMessage);
  mosquitto_publish_callback_set(client_, OnPublish);
  mosquitto_log_callback_set(client_, OnLog);
  Check(mosquitto_threaded_set(client_, true), "MQTT from several threads");
  Check(mosquitto_will_set(client_, settings.will_topic.c_str(),
                           static_cast<int>(settings.will_payload.size()),
                           settings.will_payload.data(), kQos, true),
        "MQTT will");
  if (!settings.username.empty())
    Check(
        mosquitto_username_pw_set(client_, settings.username.c_str(),
                                  settings.password.empty() ? nullptr : settings.password.c_str()),
        "MQTT credentials");
  if (!settings.ca_file.empty())
    Check(mosquitto_tls_set(client_, settings.ca_file.c_str(), nullptr, nullptr, nullptr, nullptr),
          "TLS with " + settings.ca_file.string());
}

void MqttSession::Publish(const std::string& topic, std::string_view payload, bool retain) {
  {
    std::lock_guard lock(mutex_);
    if (!connected_ || finished_) return;
  }
  mosquitto_publish(client_, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                    payload.data(), kQos, retain);
}

void MqttSession::Subscribe(const std::string& filter) {
  mosquitto_subscribe(client_, nullptr, filter.c_str(), kCommandQos);
}

void MqttSession::Finish(const std::string& topic, std::string_view payload,
                         std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  if (finished_) return;
  int id = 0;
  const bool sent =
      connected_ && mosquitto_publish(client_, &id, topic.c_str(), static_cast<int>(payload.size()),
                                      payload.data(), kQos, true) == MOSQ_ERR_SUCCESS;
  if (sent) {
    in_flight_.insert(id);
    changed_.wait_for(lock, limit, [&] { return !in_flight_.contains(id) || !connected_; });
  }
  finished_ = true;
  lock.unlock();
  StopThread();
}

void MqttSession::OnConnect(mosquitto*, void* self, int code) {
  MqttSession& session = Self(self);
  if (code != 0) {
    if (session.handlers_.trouble)
      session.handlers_.trouble(std::string("the broker refused the connection: ") +
                                mosquitto_connack_string(code));
    return;
  }
  {
    std::lock_guard lock(session.mutex_);
    if (session.finished_) return;
    session.connected_ = true;
    session.accepted_since_retry_ = true;
  }
  if (session.handlers_.connected) session.handlers_.connected();
}

void MqttSession::OnDisconnect(mosquitto*, void* self, int code) {
  MqttSession& session = Self(self);
  bool was_connected = false;
  {
    std::lock_guard lock(session.mutex_);
    was_connected = std::exchange(session.connected_, false);
  }
  session.changed_.notify_all();
  if (was_connected && code != 0 && session.handlers_.lost)
    session.handlers_.lost(mosquitto_strerror(code));
}

void MqttSession::OnMessage(mosquitto*, void* self, const mosquitto_message* message) {
  MqttSession& session = Self(self);
  if (!session.handlers_.message || message->topic == nullptr) return;
  const std::string_view payload(static_cast<const char*>(message->payload),
                                 message->payload == nullptr ? 0 : message->payloadlen);
  session.handlers_.message(message->topic, payload);
}

void MqttSession::OnPublish(mosquitto*, void* self, int id) {
  MqttSession& session = Self(self);
  {
    std::lock_guard lock(session.mutex_);
    session.in_flight_.erase(id);
  }
  session.changed_.notify_all();
}

// Only what tells why a connection fails (a refused socket, a certificate
// that does not verify); the library logs no credentials.
void MqttSession::OnLog(mosquitto*, void* self, int level, const char* text) {
  MqttSession& session = Self(self);
  if ((level & (MOSQ_LOG_ERR | MOSQ_LOG_WARNING)) == 0 || !session.handlers_.trouble) return;
  session.handlers_.trouble(text);
}

}  // namespace relay::bridge
