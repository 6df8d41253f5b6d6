"""Fixtures for the rig tests: the simulated board, relayctl as the examples
call it, and the examples with the board's port and the program's path
substituted. scripts/test-rigs.sh sets the environment and runs these with
Debian's /usr/bin/python3, so that its labgrid and pdudaemon are the ones used.

Every wait is bounded; only the loopback address is used."""

import os
import pathlib
import re
import select
import signal
import socket
import subprocess
import time

import pytest

RIG_DIR = pathlib.Path(os.environ["RIG_DIR"])  # the examples, substituted
BOARD = os.environ["RIG_BOARD"]  # where the examples' /dev/relay-board now points
RELAYCTL = os.environ["RIG_RELAYCTL"]  # the program itself, for the tests' own reads
SIM = os.environ["RIG_SIM"]
# The examples call relayctl through a wrapper that logs each call here, one
# line each: its arguments, " -> ", its exit status.
CALLS = pathlib.Path(os.environ["RIG_CALLS"])
PDUDAEMON_PORT = int(os.environ["RIG_PDUDAEMON_PORT"])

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
        daemon.terminate()
        try:
            daemon.wait(timeout=STEP_LIMIT)
        except subprocess.TimeoutExpired:
            daemon.kill()
            daemon.wait(timeout=STEP_LIMIT)


def listening(port):
    with socket.socket() as probe:
        probe.settimeout(1)
        return probe.connect_ex(("127.0.0.1", port)) == 0
