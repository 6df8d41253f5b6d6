"""pdudaemon with the example configuration: requests to its HTTP listener
reach the simulated board, in order, through relayctl."""

import urllib.request

from conftest import STEP_LIMIT, relay_state, wait_for_calls, wait_for_state


def request(base, what, port=2, extra=""):
    url = f"{base}/power/control/{what}?hostname=relay-board&port={port}{extra}"
    with urllib.request.urlopen(url, timeout=STEP_LIMIT) as reply:
        assert reply.status == 200


def test_on_off_and_reboot_reach_the_board_in_order(board, pdudaemon, fresh_calls):
    request(pdudaemon, "on")
    assert wait_for_state("on\n")
    request(pdudaemon, "off")
    assert wait_for_state("off\n")
    request(pdudaemon, "reboot", extra="&delay=1")  # off, 1 s, on
    assert wait_for_calls(4) == ["on 2 -> 0", "off 2 -> 0", "off 2 -> 0", "on 2 -> 0"]
    assert relay_state() == "on\n"
    request(pdudaemon, "off")
    assert wait_for_calls(5)[-1] == "off 2 -> 0"
    assert relay_state() == "off\n"


def test_a_request_for_another_port_switches_that_relay_only(board, pdudaemon, fresh_calls):
    request(pdudaemon, "on", port=3)
    assert wait_for_state("on\n", relay=3)
    assert relay_state(2) == "off\n"
    request(pdudaemon, "off", port=3)
    assert wait_for_calls(2) == ["on 3 -> 0", "off 3 -> 0"]
    assert relay_state(3) == "off\n"


def test_a_command_that_fails_is_answered_200_all_the_same(board, pdudaemon, fresh_calls):
    # What docs/relayctl.md warns of: pdudaemon answers before the command
    # runs, and its localcmdline driver drops the command's exit status.
    request(pdudaemon, "on", port=9)
    assert wait_for_calls(1) == ["on 9 -> 2"]  # no relay 9: bad usage
