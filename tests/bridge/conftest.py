"""Fixtures for relay-bridge against the real tools: a private mosquitto from
Debian's package on a free 127.0.0.1 port (anonymous, with a password file,
or with TLS from a CA made here), relay-board-sim, and a client on Home
Assistant's side through Debian's python3-paho-mqtt. scripts/test-bridge.sh
sets the environment and runs these with /usr/bin/python3.

Every wait is bounded; only the loopback address is used; every process
started here is ended here."""

import json
import os
import pathlib
import select
import signal
import subprocess
import sys
import threading
import time

import paho.mqtt.client as mqtt
import pytest

# The parts the rigs and the benchmark start and end alike.
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from bridge_parts import free_port, listening, stop_process, wait_until  # noqa: E402

BRIDGE = os.environ["BRIDGE_PROGRAM"]
SIM = os.environ["BRIDGE_SIM"]
RELAYCTL = os.environ["BRIDGE_RELAYCTL"]
WORK = pathlib.Path(os.environ["BRIDGE_WORK"])  # private to this run
# Made by the stage: ca.crt, server.crt (localhost, 127.0.0.1) and server.key,
# other-name.crt (the same key, another host's name), other-ca.crt.
CERTS = WORK / "certs"

STEP = 15  # seconds: bounds every wait
USER, PASSWORD = "bench", "s3cret-pw"


class Broker:
    """mosquitto on 127.0.0.1, in one of three modes."""

    def __init__(self, mode, folder, certificate="server.crt"):
        self.mode = mode
        self.folder = folder
        self.port = free_port()
        self.process = None
        self.conf = folder / "mosquitto.conf"
        lines = [f"listener {self.port} 127.0.0.1", "persistence false",
                 # Run as root, mosquitto would drop to its own user, who
                 # cannot read this run's private files.
                 "user root", f"log_dest file {folder / 'mosquitto.log'}"]
        if mode == "password":
            passwords = folder / "passwd"
            subprocess.run(["mosquitto_passwd", "-b", "-c", str(passwords), USER, PASSWORD],
                           check=True, timeout=STEP, capture_output=True)
            lines += ["allow_anonymous false", f"password_file {passwords}"]
        else:
            lines += ["allow_anonymous true"]
        if mode == "tls":
            lines += [f"cafile {CERTS / 'ca.crt'}", f"certfile {CERTS / certificate}",
                      f"keyfile {CERTS / 'server.key'}"]
        self.conf.write_text("\n".join(lines) + "\n")

    def start(self):
        self.process = subprocess.Popen(["mosquitto", "-c", str(self.conf)],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        assert wait_until(lambda: listening(self.port)), "mosquitto did not listen"

    def kill(self):
        self.process.kill()
        self.process.wait(timeout=STEP)

    def stop(self):
        if self.process:
            stop_process(self.process)

    def client_settings(self):
        """What a client on Home Assistant's side uses."""
        settings = {"host": "127.0.0.1", "port": self.port}
        if self.mode == "password":
            settings["username"], settings["password"] = USER, PASSWORD
        if self.mode == "tls":
            settings["host"] = "localhost"
            settings["ca"] = str(CERTS / "ca.crt")
        return settings


class Watcher:
    """A client that keeps every message it sees, retained or not."""

    def __init__(self, broker, topics=("#",), check_name=True):
        self.messages = []  # (topic, payload bytes, retained)
        self.lock = threading.Lock()
        settings = broker.client_settings()
        self.client = mqtt.Client(client_id=f"watcher-{time.monotonic_ns()}", clean_session=True)
        if "username" in settings:
            self.client.username_pw_set(settings["username"], settings["password"])
        if "ca" in settings:
            self.client.tls_set(ca_certs=settings["ca"])
            self.client.tls_insecure_set(not check_name)
        self.client.on_message = self._on_message
        self.connected = threading.Event()
        self.client.on_connect = lambda client, userdata, flags, rc: (
            [client.subscribe(topic, qos=1) for topic in topics], self.connected.set())
        self.client.connect(settings["host"], settings["port"], keepalive=30)
        self.client.loop_start()
        assert self.connected.wait(STEP), "the watcher did not connect"

    def _on_message(self, client, userdata, message):
        with self.lock:
            self.messages.append((message.topic, message.payload, bool(message.retain)))

    def seen(self, topic=None):
        with self.lock:
            return [m for m in self.messages if topic is None or m[0] == topic]

    def last(self, topic):
        found = self.seen(topic)
        return found[-1][1].decode() if found else None

    def wait_for(self, topic, payload, limit=STEP, since=0):
        """True once `topic` said `payload` after the first `since` messages."""
        def said():
            with self.lock:
                return any(t == topic and p.decode(errors="replace") == payload
                           for t, p, _ in self.messages[since:])
        return wait_until(said, limit)

    def count(self):
        with self.lock:
            return len(self.messages)

    def publish(self, topic, payload, retain=False):
        info = self.client.publish(topic, payload, qos=1, retain=retain)
        info.wait_for_publish(timeout=STEP)
        assert info.is_published()

    def close(self):
        self.client.loop_stop()
        self.client.disconnect()


class Board:
    """relay-board-sim behind a link that stays through unplug and replug."""

    def __init__(self, folder, name, firmware):
        self.link = folder / name
        self.process = subprocess.Popen([SIM, "--link", str(self.link), "--all-off-status", firmware],
                                        stdout=subprocess.PIPE, text=True)
        self.device = self.next_device()

    def next_device(self):
        ready, _, _ = select.select([self.process.stdout], [], [], STEP)
        assert ready, "the simulator said no device"
        device = self.process.stdout.readline().strip()
        assert device.startswith("/dev/"), device
        return device

    def unplug(self):
        self.process.send_signal(signal.SIGUSR1)
        assert wait_until(lambda: not self.link.exists())

    def replug(self):
        self.process.send_signal(signal.SIGUSR2)
        self.device = self.next_device()

    def stop(self):
        stop_process(self.process)


class Bridge:
    """relay-bridge on a configuration of its own, its log kept."""

    def __init__(self, folder, config_text, environment):
        self.folder = folder
        self.config = folder / "relay-bridge.conf"
        self.config.write_text(config_text)
        self.log = folder / "relay-bridge.log"
        self.environment = environment
        self.process = None

    def start(self):
        with open(self.log, "ab") as log:
            self.process = subprocess.Popen([BRIDGE, "--config", str(self.config)],
                                            stdout=log, stderr=log, env=self.environment)

    def log_text(self):
        return self.log.read_text(errors="replace") if self.log.exists() else ""

    def diagnosis(self):
        """The log, and where each of the bridge's threads waits or how the
        bridge ended, for a failure's message: a crash writes nothing to the
        log."""
        text = self.log_text()
        if self.process and self.process.poll() is not None:
            code = self.process.returncode
            text += ("\nthe bridge has ended: " +
                     (f"killed by {signal.Signals(-code).name}" if code < 0 else f"exit status {code}"))
        elif self.process:
            for task in sorted(pathlib.Path(f"/proc/{self.process.pid}/task").glob("*")):
                try:
                    wchan = (task / "wchan").read_text()
                    syscall = (task / "syscall").read_text().split()[0]
                except OSError:
                    continue
                text += f"\nthread {task.name}: waits in {wchan} (system call {syscall})"
        return text

    def wait_for_log(self, text, limit=STEP):
        return wait_until(lambda: text in self.log_text(), limit)

    def stop(self):
        if self.process:
            stop_process(self.process)


def mqtt_section(broker, password_file=None, ca_file=None):
    settings = broker.client_settings()
    lines = ["[mqtt]", f"host = {settings['host']}", f"port = {broker.port}",
             "client_id = relay-bridge-test"]
    if broker.mode == "password":
        lines += [f"username = {USER}", f"password_file = {password_file}"]
    if broker.mode == "tls":
        lines += [f"ca_file = {ca_file or CERTS / 'ca.crt'}"]
    return "\n".join(lines) + "\n"


def board_section(name, link, extra=""):
    return f"[board {name}]\nport = {link}\n{extra}"


def private_environment(folder):
    """The bridge's share and relayctl's look for it, in a folder of this run."""
    run = folder / "run"
    run.mkdir(mode=0o700, exist_ok=True)
    environment = dict(os.environ)
    environment["XDG_RUNTIME_DIR"] = str(run)
    environment.pop("RELAY_PANEL_SHARE", None)
    return environment


def discovery_configs(watcher, prefix="homeassistant"):
    found = {}
    for topic, payload, retained in watcher.seen():
        if topic.startswith(prefix + "/switch/") and topic.endswith("/config"):
            found[topic] = (json.loads(payload), retained)
    return found


@pytest.fixture
def folder(tmp_path):
    return tmp_path


@pytest.fixture(params=["anonymous", "password", "tls"])
def broker(request, folder):
    chosen = Broker(request.param, folder)
    chosen.start()
    yield chosen
    chosen.stop()


@pytest.fixture(params=["@TX0", "@TS@"], ids=["tx0-firmware", "ts-firmware"])
def firmware(request):
    return request.param


@pytest.fixture
def password_file(folder):
    path = folder / "password"
    path.write_text(PASSWORD + "\n")
    path.chmod(0o600)
    return path


@pytest.fixture
def rig(folder, broker, firmware, password_file):
    """Two simulated boards, the bridge for both, and a watcher on the broker."""
    state = {"broker": broker, "boards": [], "bridge": None, "watcher": None, "folder": folder}
    try:
        boards = state["boards"]
        boards += [Board(folder, "board1", firmware), Board(folder, "board2", firmware)]
        config = (mqtt_section(broker, password_file) +
                  board_section("bench1", boards[0].link,
                                "label = Bancada \"1\"\nrelay0 = Fonte do alvo\n") +
                  board_section("bench2", boards[1].link, "power_on = 1010\n"))
        state["bridge"] = Bridge(folder, config, private_environment(folder))
        state["watcher"] = Watcher(broker)
        state["bridge"].start()
        for name in ("bench1", "bench2"):
            assert state["watcher"].wait_for(f"tele/{name}/LWT", "Online"), \
                state["bridge"].diagnosis()
        yield state
    finally:
        # A test may have put a watcher of its own in the rig.
        if state["watcher"]:
            state["watcher"].close()
        if state["bridge"]:
            state["bridge"].stop()
        for board in state["boards"]:
            board.stop()
