"""The example relay-bridge.conf: relay-bridge takes it as it is
(--check-config), and it puts two boards on the broker."""

import subprocess

from conftest import BRIDGE, RIG_DIR


def test_relay_bridge_takes_the_example_for_two_boards():
    done = subprocess.run([BRIDGE, "--check-config", str(RIG_DIR / "relay-bridge.conf")],
                          capture_output=True, text=True, timeout=15)
    assert done.returncode == 0, done.stderr
    boards = [line for line in done.stdout.splitlines() if line.startswith("board ")]
    assert len(boards) == 2, done.stdout
