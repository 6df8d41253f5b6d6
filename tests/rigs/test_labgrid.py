"""labgrid, through its own pytest plugin, powers the device under test with
the example environment (--lg-env): ExternalPowerDriver calls relayctl
directly; PDUDaemonDriver goes labgrid -> pdudaemon -> relayctl -> board."""

from conftest import calls, relay_state, wait_for_calls


def test_external_power_driver_switches_and_cycles_relay_2(board, target, fresh_calls):
    power = target.get_driver("ExternalPowerDriver")
    target.activate(power)
    power.on()
    assert relay_state() == "on\n"
    power.off()
    assert relay_state() == "off\n"
    power.cycle()
    assert relay_state() == "on\n"
    assert calls() == ["on 2 -> 0", "off 2 -> 0", "cycle 2 --off-ms 2000 -> 0"]
    power.off()


def test_pdudaemon_driver_reaches_the_board_through_pdudaemon(board, env, pdudaemon, fresh_calls):
    target = env.get_target("via-pdudaemon")
    power = target.get_driver("PDUDaemonDriver")
    target.activate(power)
    power.on()  # labgrid gives pdudaemon a second for each request
    assert wait_for_calls(1) == ["on 2 -> 0"]
    assert relay_state() == "on\n"
    power.off()
    assert wait_for_calls(2) == ["on 2 -> 0", "off 2 -> 0"]
    assert relay_state() == "off\n"
    power.cycle()  # pdudaemon: off, the driver's delay, on
    assert wait_for_calls(4) == ["on 2 -> 0", "off 2 -> 0", "off 2 -> 0", "on 2 -> 0"]
    assert relay_state() == "on\n"
    target.deactivate(power)
