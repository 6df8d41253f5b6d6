"""relay-bridge at a lab's scale: one private mosquitto on a free 127.0.0.1
port, and in turn one bridge holding BOARDS simulated boards, then BOARDS
bridges holding one board each. In each, CLIENTS clients (processes, Debian's
paho-mqtt) switch random relays for SECONDS: each sends ON or OFF to
cmnd/NAME/POWERn and waits for that state on stat/NAME/POWERn (which the
bridge publishes only once the board has reported it), then picks the next.
The relays are shared out among the clients, so that a state seen is the
client's own command's. Beside them, in the same run, `relayctl on/off 2` from
start to exit, one after the other, on a board of its own.

Prints, for each layout: commands per second, command-to-confirmed-state
latency (median, p99, worst) beside relayctl's, the bridges' CPU time per
command and idle, and their resident memory at the start, the middle and the
end of the load.

  /usr/bin/python3 bench/bridge/bench_bridge.py [--build build] [--seconds 30]
                   [--clients 10] [--boards 32]

Uses the programs of the build folder; only the loopback address; every wait
is bounded; everything it starts, it ends."""

import argparse
import dataclasses
import multiprocessing
import os
import pathlib
import random
import shutil
import subprocess
import sys
import tempfile
import threading
import time

import paho.mqtt.client as mqtt

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tests" / "support"))
from bridge_parts import (Mosquitto, RunningBridge, SimulatedBoard, free_port,  # noqa: E402
                          wait_until)

CONFIRM_LIMIT = 5.0  # seconds a command may wait for its state before it counts as lost
IDLE_SECONDS = 5  # the bridges' CPU time with every board online and nobody calling


def arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build", type=pathlib.Path)
    parser.add_argument("--seconds", default=30.0, type=float)
    parser.add_argument("--clients", default=10, type=int)
    parser.add_argument("--boards", default=32, type=int)
    parser.add_argument("--nagle", action="store_true",
                        help="leave mosquitto's default set_tcp_nodelay false")
    return parser.parse_args()


def broker_config(port, nagle):
    """Anonymous on 127.0.0.1, and, as mosquitto-relay-bridge.conf advises,
    with set_tcp_nodelay unless `nagle`."""
    nodelay = "false" if nagle else "true"
    return f"listener {port} 127.0.0.1\nallow_anonymous true\nset_tcp_nodelay {nodelay}\n"


def board_name(index):
    return f"bench{index:02d}"


def mqtt_section(port, client_id):
    return f"[mqtt]\nhost = 127.0.0.1\nport = {port}\nclient_id = {client_id}\n"


def board_section(index, link):
    return f"[board {board_name(index)}]\nport = {link}\n"


# -- the clients -------------------------------------------------------------

class Client:
    """One client's connection: the states it has seen, and a wait for the
    one its command asked for."""

    def __init__(self, port, relays):
        self.states = {}  # state topic -> "ON" / "OFF", as last seen
        self.expected = None  # (topic, payload) the current command waits for
        self.confirmed = threading.Event()
        self.lock = threading.Lock()
        self.client = mqtt.Client(client_id=f"bench-client-{os.getpid()}")
        self.client.on_message = self._seen
        self.client.on_connect = lambda client, *_: client.subscribe(
            [(f"stat/{board}/POWER{relay + 1}", 0) for board, relay in relays])
        self.client.connect("127.0.0.1", port)
        self.client.loop_start()

    def _seen(self, client, userdata, message):
        payload = message.payload.decode()
        with self.lock:
            self.states[message.topic] = payload
            if self.expected == (message.topic, payload):
                self.confirmed.set()

    def switch(self, board, relay):
        """Seconds from sending the opposite of the relay's state to seeing
        it reported, or None when it is not within CONFIRM_LIMIT."""
        topic = f"stat/{board}/POWER{relay + 1}"
        with self.lock:
            wanted = "OFF" if self.states.get(topic) == "ON" else "ON"
            self.expected = (topic, wanted)
            self.confirmed.clear()
        started = time.perf_counter()
        self.client.publish(f"cmnd/{board}/POWER{relay + 1}", wanted)
        if not self.confirmed.wait(CONFIRM_LIMIT):
            return None
        return time.perf_counter() - started

    def stop(self):
        self.client.loop_stop()
        self.client.disconnect()


def run_client(port, relays, seconds, ready, go, results):
    """A client process: waits until every relay of its own has a state,
    says it is ready, and switches from `go` for `seconds`."""
    client = Client(port, relays)
    try:
        topics = {f"stat/{board}/POWER{relay + 1}" for board, relay in relays}
        wait_until(lambda: topics <= client.states.keys())
        ready.put(os.getpid())
        go.wait(60)
        latencies, lost = [], 0
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            latency = client.switch(*random.choice(relays))
            if latency is None:
                lost += 1
            else:
                latencies.append(latency)
        results.put((latencies, lost))
    finally:
        client.stop()


# -- what is measured beside the clients --------------------------------------

def cpu_seconds(pid):
    """The CPU time of every thread the process has now, to the nanosecond
    (the bridge's threads live as long as it does)."""
    tasks = pathlib.Path(f"/proc/{pid}/task")
    return sum(int((task / "schedstat").read_text().split()[0]) for task in tasks.iterdir()) / 1e9


def rss_kib(pid):
    for line in pathlib.Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    raise RuntimeError(f"no VmRSS for {pid}")


def relayctl_loop(relayctl, port, until, timings):
    """`relayctl on 2` / `off 2` in turn, start to exit, until `until`; the
    runs that failed."""
    state, failed = "on", 0
    while time.monotonic() < until:
        started = time.perf_counter()
        done = subprocess.run([relayctl, "--port", port, state, "2"], timeout=CONFIRM_LIMIT,
                              stdout=subprocess.DEVNULL)
        if done.returncode == 0:
            timings.append(time.perf_counter() - started)
        else:
            failed += 1
        state = "off" if state == "on" else "on"
    return failed


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def latency_text(values):
    if not values:
        return "none"
    median, p99 = percentile(values, 0.5), percentile(values, 0.99)
    return f"median {median * 1e3:.2f} ms, p99 {p99 * 1e3:.2f} ms, worst {max(values) * 1e3:.2f} ms"


# -- one layout under load ----------------------------------------------------

def share_out(boards, clients):
    """Every relay of every board, dealt to the clients in turn."""
    relays = [(board_name(b), relay) for b in range(boards) for relay in range(4)]
    random.shuffle(relays)
    return [relays[c::clients] for c in range(clients)]


def wait_online(port, names):
    seen = set()
    watcher = mqtt.Client(client_id=f"bench-watcher-{os.getpid()}")

    def online(client, userdata, message):
        board = message.topic.split("/")[1]
        if message.payload == b"Online":
            seen.add(board)
        else:
            seen.discard(board)

    watcher.on_message = online
    watcher.on_connect = lambda client, *_: client.subscribe("tele/+/LWT")
    watcher.connect("127.0.0.1", port)
    watcher.loop_start()
    try:
        if not wait_until(lambda: set(names) <= seen, limit=60):
            raise RuntimeError(f"not online: {sorted(set(names) - seen)}")
    finally:
        watcher.loop_stop()
        watcher.disconnect()


class Processes:
    """CPU time and resident memory of a set of processes, summed."""

    def __init__(self, pids):
        self.pids = pids

    def cpu(self):
        return sum(cpu_seconds(pid) for pid in self.pids)

    def rss(self):
        return sum(rss_kib(pid) for pid in self.pids)


@dataclasses.dataclass
class Load:
    """What a layout did under the clients."""

    latencies: list  # seconds, each confirmed command's
    lost: int  # commands not confirmed within CONFIRM_LIMIT
    elapsed: float
    bridge_cpu: float  # seconds
    broker_cpu: float
    rss: list  # the bridges' KiB at the start, the middle and the end
    relayctl: list  # seconds, each relayctl run's
    relayctl_failed: int


def start_clients(options, port):
    """The client processes, each subscribed and ready; and the event that
    sets them off, and the queue of what each saw."""
    ready, go, results = multiprocessing.Queue(), multiprocessing.Event(), multiprocessing.Queue()
    clients = [multiprocessing.Process(target=run_client, daemon=True,
                                       args=(port, relays, options.seconds, ready, go, results))
               for relays in share_out(options.boards, options.clients)]
    for client in clients:
        client.start()
    for _ in clients:
        ready.get(timeout=60)
    return clients, go, results


def under_load(options, port, bridges, broker, relayctl, reference):
    clients, go, results = start_clients(options, port)
    rss = [bridges.rss()]
    bridge_before, broker_before = bridges.cpu(), broker.cpu()
    go.set()
    started = time.monotonic()
    middle = threading.Timer(options.seconds / 2, lambda: rss.append(bridges.rss()))
    middle.start()
    timings = []
    failed = relayctl_loop(relayctl, reference, started + options.seconds, timings)
    outcomes = [results.get(timeout=options.seconds + 60) for _ in clients]
    elapsed = time.monotonic() - started
    bridge_cpu, broker_cpu = bridges.cpu() - bridge_before, broker.cpu() - broker_before
    middle.join()
    rss.append(bridges.rss())
    for client in clients:
        client.join(timeout=30)
    return Load([value for values, _ in outcomes for value in values],
                sum(count for _, count in outcomes), elapsed, bridge_cpu, broker_cpu, rss,
                timings, failed)


def report(layout, load, idle, bridge_count):
    done = max(len(load.latencies), 1)
    print(f"{layout}:")
    print(f"  {len(load.latencies)} commands confirmed in {load.elapsed:.1f} s = "
          f"{len(load.latencies) / load.elapsed:.0f} a second, {load.lost} not confirmed "
          f"within {CONFIRM_LIMIT:.0f} s")
    print(f"  command to confirmed state: {latency_text(load.latencies)}")
    print(f"  relayctl on/off 2 beside it ({len(load.relayctl)} runs, {load.relayctl_failed} "
          f"failed): {latency_text(load.relayctl)}")
    if load.latencies and load.relayctl:
        p99 = percentile(load.latencies, 0.99)
        print(f"  p99 = {p99 / percentile(load.relayctl, 0.5):.2f} x relayctl's median, "
              f"{p99 / percentile(load.relayctl, 0.99):.2f} x its p99")
    print(f"  bridge CPU: {load.bridge_cpu * 1e3 / done:.3f} ms a command "
          f"({100 * load.bridge_cpu / load.elapsed:.1f} % of a core); idle "
          f"{100 * idle / IDLE_SECONDS:.2f} % over {IDLE_SECONDS} s")
    print(f"  broker CPU: {load.broker_cpu * 1e3 / done:.3f} ms a command "
          f"({100 * load.broker_cpu / load.elapsed:.1f} % of a core)")
    start, middle, end = load.rss
    print(f"  bridge memory (RSS, {bridge_count} process(es)): start {start} KiB, "
          f"middle {middle} KiB, end {end} KiB")


def layout_under_load(layout, bridges, broker, options, relayctl, reference):
    """Waits until every board is online, measures the bridges idle, then
    under the clients' load; prints what it saw."""
    try:
        wait_online(broker.port, [board_name(b) for b in range(options.boards)])
    except RuntimeError as failure:
        ended = [f"{bridge.log.name} (status {bridge.process.returncode})" for bridge in bridges
                 if bridge.process.poll() is not None]
        raise RuntimeError(f"{failure}; bridges ended: {', '.join(ended) or 'none'}") from failure
    processes = Processes([bridge.process.pid for bridge in bridges])
    idle_before = processes.cpu()
    time.sleep(IDLE_SECONDS)
    idle = processes.cpu() - idle_before
    load = under_load(options, broker.port, processes, Processes([broker.process.pid]), relayctl,
                      reference)
    report(layout, load, idle, len(bridges))


def board_link(work, index):
    return work / f"board{index:02d}"


def one_bridge(program, work, port, boards):
    """One bridge holding every board."""
    sections = "".join(board_section(b, board_link(work, b)) for b in range(boards))
    return [RunningBridge(program, work, mqtt_section(port, "bench-one") + sections, "one")]


def bridge_each(program, work, port, boards):
    """A bridge for each board."""
    return [RunningBridge(program, work, mqtt_section(port, f"bench-each{b:02d}") +
                          board_section(b, board_link(work, b)), f"each{b:02d}")
            for b in range(boards)]


LAYOUTS = [("one bridge, {} boards", one_bridge), ("{} bridges, one board each", bridge_each)]


def run(options, work, started):
    """Everything it starts goes into `started`, for the caller to end."""
    build = options.build.resolve()
    port = free_port()
    broker = Mosquitto(work, port, broker_config(port, options.nagle))
    started.append(broker.start())
    sim = str(build / "sim" / "relay-board-sim")
    started += [SimulatedBoard(sim, board_link(work, b)) for b in range(options.boards)]
    reference = work / "reference-board"
    started.append(SimulatedBoard(sim, reference))
    print(f"relay-bridge benchmark: {options.clients} clients, {options.seconds:.0f} s a layout, "
          f"mosquitto on 127.0.0.1:{port} (set_tcp_nodelay {str(not options.nagle).lower()}), "
          f"load average {os.getloadavg()[0]:.1f}, {os.cpu_count()} cores")
    for title, make in LAYOUTS:
        bridges = make(str(build / "bridge" / "relay-bridge"), work, port, options.boards)
        started += bridges
        layout_under_load(title.format(options.boards), bridges, broker, options,
                          str(build / "relayctl" / "relayctl"), str(reference))
        for bridge in bridges:
            bridge.stop()


def main():
    options = arguments()
    work = pathlib.Path(tempfile.mkdtemp(prefix="bench-bridge-"))
    (work / "run").mkdir(mode=0o700)
    os.environ["XDG_RUNTIME_DIR"] = str(work / "run")  # the bridges' shares, private
    started = []
    try:
        run(options, work, started)
    finally:
        for part in reversed(started):
            part.stop()
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
