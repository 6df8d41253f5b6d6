"""labgrid's TasmotaPowerDriver with the example environment
(labgrid-mqtt-env.yaml), loaded by labgrid's own loader: on, off, get and
cycle go labgrid -> mosquitto -> relay-bridge on the example relay-bridge.conf
-> the board, and what the driver waits for are the states the board
reports."""

import re

import labgrid

from bridge_parts import wait_until
from conftest import BOARD, RELAYCTL, RIG_DIR, relay_state, run, wait_for_state
from mqtt_rig import example_config

ENVIRONMENT = RIG_DIR / "labgrid-mqtt-env.yaml"


def power_port():
    config = labgrid.Environment(str(ENVIRONMENT)).config
    return config.get_targets()["main"]["resources"]["TasmotaPowerPort"]


def test_the_environment_drives_a_relay_of_the_example_bridge():
    port = power_port()
    _, boards = example_config((RIG_DIR / "relay-bridge.conf").read_text(), 1883, ["a", "b"])
    command = re.fullmatch(r"cmnd/([\w-]+)/POWER([1-4])", port["power_topic"])
    assert command, port["power_topic"]
    board, power = command.groups()
    assert board in boards
    assert port["status_topic"] == f"stat/{board}/POWER{power}"
    assert port["avail_topic"] == f"tele/{board}/LWT"


def status():
    done = run(f"{RELAYCTL} --port {BOARD} --wait 10 status")
    assert done.returncode == 0, done.stderr
    return done.stdout.splitlines()


def test_tasmota_power_driver_switches_gets_and_cycles_relay_2(lab_broker, start_bridge):
    bridge, watcher, _ = start_bridge(lab_broker)
    target = labgrid.Environment(str(ENVIRONMENT)).get_target("main")
    power = target.get_driver("TasmotaPowerDriver")
    others = [line for line in status() if not line.startswith("2 ")]
    target.activate(power)  # waits for tele/bench1/LWT to say Online
    try:
        power.on()
        assert wait_for_state("on\n")  # relayctl get 2, through the bridge: the board says so
        assert wait_until(lambda: power.get() is True)
        power.off()
        assert wait_for_state("off\n")
        assert wait_until(lambda: power.get() is False)
        # What get says is what the board reports, whoever switched it.
        assert run(f"{RELAYCTL} --port {BOARD} on 2").returncode == 0
        assert wait_until(lambda: power.get() is True)
        since = watcher.count()
        power.cycle()  # off, the environment's delay, on
        assert wait_until(lambda: watcher.said("stat/bench1/POWER3", since)[-2:] == ["OFF", "ON"])
        assert relay_state() == "on\n"
        power.off()
        assert wait_for_state("off\n")
    finally:
        target.deactivate(power)
    assert [line for line in status() if not line.startswith("2 ")] == others
    log = bridge.log_text()
    assert "board bench1: POWER3 ON done" in log and "board bench1: POWER3 OFF done" in log
