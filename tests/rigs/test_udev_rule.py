"""The udev rule: well-formed match and assignment keys, and the name it
gives is the one every other example opens."""

import re

from conftest import BOARD, RIG_DIR

KEY = re.compile(r'\s*([A-Z]+(?:\{[A-Za-z_]+\})?)\s*(==|!=|\+=|=|:=)\s*"([^"]*)"\s*(?:,|$)')


def rule_keys():
    lines = (RIG_DIR / "99-relay-board.rules").read_text().splitlines()
    rules = [line for line in lines if line.strip() and not line.startswith("#")]
    assert len(rules) == 1
    rule = rules[0]
    keys, at = [], 0
    while at < len(rule):
        match = KEY.match(rule, at)
        assert match, f"not a udev key at: {rule[at:]}"
        keys.append(match.groups())
        at = match.end()
    return keys


def test_rule_names_the_board_from_its_adapters_serial_number():
    keys = rule_keys()
    assert ("SUBSYSTEM", "==", "tty") in keys
    assert any(key == "ATTRS{serial}" and op == "==" and value for key, op, value in keys)
    symlinks = [value for key, op, value in keys if key == "SYMLINK"]
    # The other examples name the board /dev/relay-board; here it is substituted.
    assert symlinks == ["relay-board"]
    assert BOARD.endswith("/relay-board")
    assert ("GROUP", "=", "dialout") in keys
