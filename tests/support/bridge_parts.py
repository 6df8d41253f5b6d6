"""What a rig or a benchmark of relay-bridge is made of: a private mosquitto
from Debian's package on 127.0.0.1 (nothing it keeps outlives it), simulated
boards, and relay-bridge itself, each started, waited for and ended. Every
wait is bounded."""

import os
import select
import socket
import subprocess
import time

WAIT = 15  # seconds: bounds every start, end and wait


def wait_until(predicate, limit=WAIT, every=0.05):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(every)
    return predicate()


def free_port():
    """A port on the loopback address that nothing listens on now."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def port_is_free(port):
    with socket.socket() as probe:
        try:
            probe.bind(("127.0.0.1", port))
        except OSError:
            return False
        return True


def listening(port):
    with socket.socket() as probe:
        probe.settimeout(1)
        return probe.connect_ex(("127.0.0.1", port)) == 0


def stop_process(process, wait=WAIT):
    """SIGTERM, then SIGKILL if it does not end within `wait` seconds."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=wait)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(timeout=wait)


class Mosquitto:
    """mosquitto on 127.0.0.1:`port`: anonymous, or with the listener and
    settings that `config` gives; its configuration and log in `folder`."""

    def __init__(self, folder, port, config=None):
        self.port = port
        self.conf = folder / f"mosquitto-{port}.conf"
        self.log = folder / f"mosquitto-{port}.log"
        if config is None:
            config = f"listener {port} 127.0.0.1\nallow_anonymous true\n"
        lines = ["persistence false", f"log_dest file {self.log}"]
        if os.geteuid() == 0:
            # As root mosquitto would become its own user, who cannot read
            # this run's private folder.
            lines.append("user root")
        self.conf.write_text(config + "\n".join(lines) + "\n")
        self.process = None

    def start(self):
        self.process = subprocess.Popen(["mosquitto", "-c", str(self.conf)],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + WAIT
        while not listening(self.port):
            if self.process.poll() is not None or time.monotonic() > deadline:
                self.stop()
                log = self.log.read_text() if self.log.exists() else "(no log)"
                raise RuntimeError(f"mosquitto did not listen on 127.0.0.1:{self.port}:\n{log}")
            time.sleep(0.05)
        return self

    def stop(self):
        if self.process:
            stop_process(self.process)


class SimulatedBoard:
    """relay-board-sim linked at `link`, every relay off."""

    def __init__(self, sim, link):
        self.process = subprocess.Popen([sim, "--link", str(link)], stdout=subprocess.PIPE,
                                        text=True)
        ready, _, _ = select.select([self.process.stdout], [], [], WAIT)
        if not (ready and self.process.stdout.readline().startswith("/dev/")):
            self.stop()
            raise RuntimeError("the simulator said no device")

    def stop(self):
        stop_process(self.process, WAIT)


class RunningBridge:
    """relay-bridge on `config_text`, its configuration NAME.conf and its log
    NAME.log in `folder`."""

    def __init__(self, program, folder, config_text, name="relay-bridge"):
        self.config = folder / f"{name}.conf"
        self.config.write_text(config_text)
        self.log = folder / f"{name}.log"
        with open(self.log, "wb") as log:
            self.process = subprocess.Popen([program, "--config", str(self.config)],
                                            stdout=log, stderr=log)

    def log_text(self):
        return self.log.read_text(errors="replace")

    def stop(self):
        stop_process(self.process, WAIT)
