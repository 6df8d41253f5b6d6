"""Fixtures for the rig tests: the simulated board, relayctl as the examples
call it, the examples with the board's port and the program's path
substituted, and for the MQTT rigs a private mosquitto and relay-bridge on
the example configuration. scripts/test-rigs.sh sets the environment and runs
these with Debian's /usr/bin/python3, so that its labgrid, pdudaemon and
paho-mqtt are the ones used.

Every wait is bounded; only the loopback address is used."""

import os
import pathlib
import re
import select
import signal
import subprocess
import sys
import time

import pytest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from bridge_parts import (Mosquitto, RunningBridge, SimulatedBoard, free_port,  # noqa: E402
                          listening, port_is_free, stop_process)
from mqtt_rig import Watcher, example_config  # noqa: E402

RIG_DIR = pathlib.Path(os.environ["RIG_DIR"])  # the examples, substituted
BOARD = os.environ["RIG_BOARD"]  # where the examples' /dev/relay-board now points
RELAYCTL = os.environ["RIG_RELAYCTL"]  # the program itself, for the tests' own reads
SIM = os.environ["RIG_SIM"]
# The examples call relayctl through a wrapper that logs each call here, one
# line each: its arguments, " -> ", its exit status.
CALLS = pathlib.Path(os.environ["RIG_CALLS"])
PDUDAEMON_PORT = int(os.environ["RIG_PDUDAEMON_PORT"])
BRIDGE = os.environ["RIG_BRIDGE"]
# labgrid 0.4.1's TasmotaPowerDriver has no port setting: it connects to 1883.
LABGRID_BROKER_PORT = 1883

STEP_LIMIT = 30  # seconds: bounds every command and every wait


def run(command, **kwargs):
    """A command as a shell runs it (pdudaemon, LAVA, Home Assistant do)."""
    return subprocess.run(command, shell=True, capture_output=True, text=True,
                          timeout=STEP_LIMIT, **kwargs)


def relay_state(relay=2):
    """What the board says of the relay, read by relayctl get."""
    done = run(f"{RELAYCTL} --port {BOARD} --wait 10 get {relay}")
    assert done.returncode == 0, done.stderr
    return done.stdout


def wait_for_state(expected, relay=2):
    """For callers that do not wait for the board themselves (pdudaemon)."""
    deadline = time.monotonic() + STEP_LIMIT
    while time.monotonic() < deadline:
        if relay_state(relay) == expected:
            return True
        time.sleep(0.1)
    return False


def calls():
    """The relayctl calls the examples made, without the port and the wait,
    such as "on 2 -> 0"."""
    lines = CALLS.read_text().splitlines() if CALLS.exists() else []
    return [re.sub(r"^--port \S+ --wait \d+ ", "", line) for line in lines]


def wait_for_calls(count):
    """For callers that return before relayctl has (pdudaemon)."""
    deadline = time.monotonic() + STEP_LIMIT
    while time.monotonic() < deadline and len(calls()) < count:
        time.sleep(0.05)
    return calls()


@pytest.fixture(scope="session", params=["@TX0", "@TS@"], ids=["tx0-firmware", "ts-firmware"])
def board(request):
    """relay-board-sim at BOARD, answering a status of mask 0 as the firmware
    variant asks; every relay off at the start."""
    sim = subprocess.Popen([SIM, "--link", BOARD, "--all-off-status", request.param],
                           stdout=subprocess.PIPE, text=True)
    try:
        ready, _, _ = select.select([sim.stdout], [], [], STEP_LIMIT)
        assert ready and sim.stdout.readline().startswith("/dev/")  # up and linked
        yield request.param
    finally:
        sim.send_signal(signal.SIGTERM)
        sim.wait(timeout=STEP_LIMIT)


@pytest.fixture
def fresh_calls():
    CALLS.unlink(missing_ok=True)


@pytest.fixture(scope="session")
def pdudaemon():
    """pdudaemon on the example configuration, its HTTP listener on
    127.0.0.1 at a free port."""
    daemon = subprocess.Popen(
        ["/usr/bin/python3", "/usr/sbin/pdudaemon", "--conf", str(RIG_DIR / "pdudaemon.conf"),
         "--logfile", str(RIG_DIR / "pdudaemon.log"), "--loglevel", "INFO"],
        stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
    try:
        deadline = time.monotonic() + STEP_LIMIT
        while not listening(PDUDAEMON_PORT):
            assert daemon.poll() is None, "pdudaemon ended: see " + str(RIG_DIR / "pdudaemon.log")
            assert time.monotonic() < deadline, "pdudaemon did not listen"
            time.sleep(0.1)
        yield f"http://127.0.0.1:{PDUDAEMON_PORT}"
    finally:
        stop_process(daemon, STEP_LIMIT)


@pytest.fixture(scope="session")
def lab_broker(tmp_path_factory):
    """mosquitto where labgrid's TasmotaPowerDriver looks for it:
    127.0.0.1:1883, anonymous, as that driver logs in. scripts/test-rigs.sh
    runs the rigs in a network namespace of their own when it may, where
    that port is always free."""
    if not port_is_free(LABGRID_BROKER_PORT):
        pytest.skip(f"127.0.0.1:{LABGRID_BROKER_PORT} is taken by another program, and "
                    "labgrid 0.4.1's TasmotaPowerDriver cannot be given another port; "
                    "run scripts/test-rigs.sh as root for a private network namespace")
    broker = Mosquitto(tmp_path_factory.mktemp("lab-broker"), LABGRID_BROKER_PORT).start()
    yield broker
    broker.stop()


@pytest.fixture(scope="session")
def private_broker(tmp_path_factory):
    """mosquitto on a free 127.0.0.1 port, anonymous."""
    broker = Mosquitto(tmp_path_factory.mktemp("private-broker"), free_port()).start()
    yield broker
    broker.stop()


@pytest.fixture
def start_bridge(board, tmp_path):
    """Starts relay-bridge on the example relay-bridge.conf against a broker:
    its first board the rigs' simulated board (BOARD), its second one of its
    own; returns once both are Online, with a watcher of everything the
    broker says and the boards' names. Both end with the test."""
    started = []

    def start(broker):
        second = tmp_path / "second-board"
        started.append(SimulatedBoard(SIM, second))
        config, names = example_config((RIG_DIR / "relay-bridge.conf").read_text(), broker.port,
                                       [BOARD, str(second)])
        watcher = Watcher(broker.port)
        started.append(watcher)
        bridge = RunningBridge(BRIDGE, tmp_path, config)
        started.append(bridge)
        for name in names:
            assert watcher.wait_for(f"tele/{name}/LWT", "Online"), bridge.log_text()
        return bridge, watcher, names

    yield start
    for part in reversed(started):
        part.stop()
