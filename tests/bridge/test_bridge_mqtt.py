"""relay-bridge through a real mosquitto against relay-board-sim: each test
runs with an anonymous broker, with a password file and allow_anonymous
false, and with TLS from a CA made by the stage, and against both status
firmwares."""

import os
import signal
import subprocess
import termios
import time

import pytest

from conftest import (BRIDGE, CERTS, RELAYCTL, STEP, Board, Bridge, Broker, Watcher,
                      board_section, discovery_configs, mqtt_section, private_environment,
                      wait_until)

FIELDS = {"name", "unique_id", "command_topic", "state_topic", "payload_on", "payload_off",
          "availability_topic", "payload_available", "payload_not_available", "device"}


def relayctl(rig, *args):
    """relayctl on bench1's port: through the bridge, which holds it."""
    done = subprocess.run([RELAYCTL, "--port", str(rig["boards"][0].link), *args],
                          capture_output=True, text=True, timeout=STEP,
                          env=private_environment(rig["folder"]))
    assert done.returncode == 0, done.stderr
    return done.stdout


def test_discovery_configs_are_valid_json_with_every_field(rig):
    watcher = rig["watcher"]
    assert wait_until(lambda: len(discovery_configs(watcher)) == 8)
    # Retained: what Home Assistant gets when it subscribes later.
    later = Watcher(rig["broker"], topics=("homeassistant/#",))
    try:
        assert wait_until(lambda: len(discovery_configs(later)) == 8)
        configs = discovery_configs(later)
    finally:
        later.close()
    for name in ("bench1", "bench2"):
        for relay in range(4):
            config, retained = configs[f"homeassistant/switch/relay_bridge_{name}_{relay}/config"]
            assert retained
            assert FIELDS <= config.keys()
            assert "object_id" not in config
            assert config["unique_id"] == f"relay_bridge_{name}_{relay}"
            assert config["command_topic"] == f"cmnd/{name}/POWER{relay + 1}"
            assert config["state_topic"] == f"stat/{name}/POWER{relay + 1}"
            assert (config["payload_on"], config["payload_off"]) == ("ON", "OFF")
            assert config["availability_topic"] == f"tele/{name}/LWT"
            assert (config["payload_available"], config["payload_not_available"]) == \
                ("Online", "Offline")
            device = config["device"]
            assert device["identifiers"] == [f"relay_bridge_{name}"]
            assert {"name", "model", "sw_version"} <= device.keys()
    assert configs["homeassistant/switch/relay_bridge_bench1_0/config"][0]["name"] == "Fonte do alvo"
    assert configs["homeassistant/switch/relay_bridge_bench1_1/config"][0]["name"] == "Relé 1"
    assert configs["homeassistant/switch/relay_bridge_bench1_0/config"][0]["device"]["name"] == \
        'Bancada "1"'
    # Home Assistant's own start asks for them again.
    since = watcher.count()
    watcher.publish("homeassistant/status", "online")
    assert watcher.wait_for("homeassistant/switch/relay_bridge_bench2_3/config",
                            watcher.last("homeassistant/switch/relay_bridge_bench2_3/config"),
                            since=since)


def test_the_first_states_and_power_on(rig):
    watcher = rig["watcher"]
    for relay, state in enumerate(["OFF"] * 4):
        assert watcher.wait_for(f"stat/bench1/POWER{relay + 1}", state)
    for relay, state in enumerate(["ON", "OFF", "ON", "OFF"]):  # power_on = 1010
        assert watcher.wait_for(f"stat/bench2/POWER{relay + 1}", state)
    later = Watcher(rig["broker"], topics=("stat/#", "tele/#"))
    try:
        assert wait_until(lambda: len(later.seen()) == 10)
        assert all(retained for _, _, retained in later.seen())
        assert later.last("stat/bench2/POWER1") == "ON"
    finally:
        later.close()


def test_a_command_reaches_the_board_and_comes_back_from_it(rig):
    watcher = rig["watcher"]
    since = watcher.count()
    watcher.publish("cmnd/bench1/POWER3", "on")
    assert watcher.wait_for("stat/bench1/POWER3", "ON", since=since)
    assert relayctl(rig, "get", "2") == "on\n"  # relayctl through the bridge: the board says so
    since = watcher.count()
    watcher.publish("cmnd/bench1/POWER3", "TOGGLE")
    assert watcher.wait_for("stat/bench1/POWER3", "OFF", since=since)
    # relayctl's own command is a state the board reports: published too.
    since = watcher.count()
    relayctl(rig, "on", "0")
    assert watcher.wait_for("stat/bench1/POWER1", "ON", since=since)
    since = watcher.count()
    watcher.publish("cmnd/bench1/POWER1", "")  # asks for the state
    assert watcher.wait_for("stat/bench1/POWER1", "ON", since=since)
    assert "bench1: POWER3 ON done" in rig["bridge"].log_text()


def test_availability_follows_an_unplug_and_a_replug(rig):
    watcher, board = rig["watcher"], rig["boards"][0]
    since = watcher.count()
    board.unplug()
    assert watcher.wait_for("tele/bench1/LWT", "Offline", since=since)
    watcher.publish("cmnd/bench1/POWER1", "ON")  # dropped, not kept for the replug
    assert rig["bridge"].wait_for_log("POWER1 ON dropped: the board is offline")
    since = watcher.count()
    started = time.monotonic()
    board.replug()
    assert watcher.wait_for("tele/bench1/LWT", "Online", since=since)
    assert time.monotonic() - started < 5
    assert watcher.wait_for("stat/bench1/POWER1", "OFF", since=since)  # a fresh status
    assert watcher.last("tele/bench2/LWT") == "Online"  # the other board untouched


def test_the_broker_killed_and_started_again(rig):
    watcher, broker, bridge = rig["watcher"], rig["broker"], rig["bridge"]
    watcher.publish("cmnd/bench1/POWER2", "ON")
    assert watcher.wait_for("stat/bench1/POWER2", "ON")
    watcher.close()
    broker.kill()
    assert bridge.wait_for_log("broker connection lost")
    time.sleep(1)
    broker.start()  # the same port, nothing retained (no persistence)
    again = Watcher(broker)
    try:
        for name in ("bench1", "bench2"):
            assert again.wait_for(f"tele/{name}/LWT", "Online", limit=45), bridge.log_text()
        assert again.wait_for("stat/bench1/POWER2", "ON")  # every state again
        assert wait_until(lambda: len(discovery_configs(again)) == 8)
        since = again.count()
        again.publish("cmnd/bench1/POWER2", "OFF")
        assert again.wait_for("stat/bench1/POWER2", "OFF", since=since)
    finally:
        again.close()
    rig["watcher"] = Watcher(broker)  # for the fixture's own ending


def line_state(device):
    fd = os.open(device, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    try:
        return termios.tcgetattr(fd)
    finally:
        os.close(fd)


@pytest.fixture
def single(folder, broker, firmware, password_file):
    """One board and its bridge, before the bridge is started."""
    board = Board(folder, "board1", firmware)
    bridge = Bridge(folder, mqtt_section(broker, password_file) +
                    board_section("bench1", board.link), private_environment(folder))
    watcher = None
    try:
        watcher = Watcher(broker)
        yield board, bridge, watcher
    finally:
        if watcher:
            watcher.close()
        bridge.stop()
        board.stop()


def test_sigterm_says_offline_and_leaves_the_lines_as_found(single):
    board, bridge, watcher = single
    before = line_state(board.device)
    bridge.start()
    assert watcher.wait_for("tele/bench1/LWT", "Online"), bridge.diagnosis()
    assert line_state(board.device) != before  # set up for the board
    since = watcher.count()
    bridge.process.send_signal(signal.SIGTERM)
    assert bridge.process.wait(timeout=STEP) == 0
    assert watcher.wait_for("tele/bench1/LWT", "Offline", since=since)
    assert line_state(board.device) == before
    assert watcher.last("tele/bench1/LWT") == "Offline"


def test_a_bridge_that_dies_is_offline_by_the_brokers_will(single):
    board, bridge, watcher = single
    bridge.start()
    assert watcher.wait_for("tele/bench1/LWT", "Online"), bridge.diagnosis()
    since = watcher.count()
    bridge.process.kill()
    bridge.process.wait(timeout=STEP)
    assert watcher.wait_for("tele/bench1/LWT", "Offline", since=since)


BAD_INPUT = [
    ("cmnd/bench1/POWER1", b"MAYBE", "unknown payload"),
    ("cmnd/bench1/POWER1", b"x" * (1 << 20), "a payload of 1048576 bytes is no power command"),
    ("cmnd/bench1/POWER1", b"\xff\xfeON", "the payload is not UTF-8"),
    ("cmnd/bench1/POWER0", b"ON", "ignored cmnd/bench1/POWER0: no relay's topic"),
    ("cmnd/bench1/POWER5", b"ON", "ignored cmnd/bench1/POWER5: no relay's topic"),
    ("cmnd/nobody/POWER1", b"ON", None),  # another board's: not even heard
]


def test_bad_input_is_logged_and_nothing_else(rig):
    watcher, bridge = rig["watcher"], rig["bridge"]
    for topic, payload, logged in BAD_INPUT:
        since = watcher.count()
        watcher.publish(topic, payload)
        if logged:
            assert bridge.wait_for_log(logged), bridge.log_text()
        else:
            time.sleep(0.5)
        assert bridge.process.poll() is None  # still running
        stats = [m for m in watcher.seen()[since:] if m[0].startswith("stat/")]
        assert stats == [], (topic, stats)  # no board command, no state
    assert relayctl(rig, "status") == "0 off\n1 off\n2 off\n3 off\n"
    since = watcher.count()
    watcher.publish("cmnd/bench1/POWER4", "1")  # the next good command works
    assert watcher.wait_for("stat/bench1/POWER4", "ON", since=since)


def run_with_broker(folder, broker, mqtt_text, seconds=4):
    """The bridge against `broker` with `mqtt_text` as its [mqtt]; its log."""
    board = Board(folder, "board1", "@TX0")
    bridge = Bridge(folder, mqtt_text + board_section("bench1", board.link),
                    private_environment(folder))
    watcher = None
    try:
        # The test's own look at the broker, whatever name its certificate has.
        watcher = Watcher(broker, check_name=False)
        bridge.start()
        time.sleep(seconds)
        assert bridge.process.poll() is None  # it keeps trying
        assert watcher.last("tele/bench1/LWT") is None  # it never got on
        return bridge.log_text()
    finally:
        if watcher:
            watcher.close()
        bridge.stop()
        board.stop()


def test_a_wrong_password_is_refused_by_the_broker_and_said(folder, password_file):
    broker = Broker("password", folder)
    broker.start()
    try:
        password_file.write_text("not-the-password\n")
        log = run_with_broker(folder, broker, mqtt_section(broker, password_file))
        assert "the broker refused the connection: Connection Refused: not authorised." in log, log
        assert "not-the-password" not in log
    finally:
        broker.stop()


def test_tls_verifies_the_brokers_certificate_and_its_name(folder):
    for certificate, ca in [("server.crt", "other-ca.crt"), ("other-name.crt", "ca.crt")]:
        broker = Broker("tls", folder, certificate)
        broker.start()
        try:
            log = run_with_broker(folder, broker, mqtt_section(broker, ca_file=CERTS / ca))
            assert "certificate verify failed" in log, (certificate, ca, log)
        finally:
            broker.stop()
            (folder / "relay-bridge.log").unlink(missing_ok=True)


CONFIG_REFUSALS = [
    ("[board lab/1]\nport = {link}\n", ":1: [board lab/1]: '/' is reserved in MQTT topics"),
    ("[board a+]\nport = {link}\n", ":1: [board a+]: '+' is reserved in MQTT topics"),
    ("[board a]\nport = {link}\n[board a]\nport = {folder}/other\n",
     ":3: board 'a' is given twice (first on line 1)"),
    ("[board a]\nport = {link}\n[board b]\nport = {link}\n", ":4: port {link} is board 'a''s already"),
    ("[board a]\nlabel = A\n", ":1: [board a] has no 'port'"),
    ("[mqtt]\nusername = u\npassword_file = {open}\n[board a]\nport = {link}\n",
     ":3: cannot use {open}: group or others may read it (mode 0644)"),
    ("[mqtt]\nusername = u\npassword_file = {folder}/missing\n[board a]\nport = {link}\n",
     ":3: cannot use {folder}/missing: No such file or directory"),
    ("[mqtt]\nsecret = x\n[board a]\nport = {link}\n", ":2: unknown key 'secret' in [mqtt]"),
]


def test_check_config_says_what_it_would_do_or_refuses_with_file_line_and_reason(folder):
    link = folder / "board"
    open_password = folder / "open-password"
    open_password.write_text("pw\n")
    open_password.chmod(0o644)
    config = folder / "check.conf"
    for text, reason in CONFIG_REFUSALS:
        values = {"link": link, "open": open_password, "folder": folder}
        config.write_text(text.format(**values))
        done = subprocess.run([BRIDGE, "--check-config", str(config)], capture_output=True,
                              text=True, timeout=STEP)
        assert done.returncode == 2, (text, done.stdout)
        assert done.stderr.startswith(f"relay-bridge: {config}" + reason.format(**values)), \
            (text, done.stderr)
    config.write_text(f"[board bench1]\nport = {link}\nlabel = Bancada 1\n")
    done = subprocess.run([BRIDGE, "--check-config", str(config)], capture_output=True, text=True,
                          timeout=STEP)
    assert done.returncode == 0, done.stderr
    assert "broker: 127.0.0.1:1883, no TLS" in done.stdout
    assert "relay 2 \"Relé 2\": cmnd/bench1/POWER3 -> stat/bench1/POWER3" in done.stdout
