"""The LAVA device dictionary's contract: its power lines, as LAVA's jinja2
renders them, run by a shell, exit 0 once the board has done them, and not 0
when the board is not there (an infrastructure error)."""

import jinja2

from conftest import BOARD, RIG_DIR, relay_state, run

# Stands for the device type template the dictionary extends: prints what
# the dictionary set, one command a line.
DEVICE_TYPE = """{% extends 'dictionary' %}"""
PRINTER = """{% block body %}{% endblock %}{{ power_on_command }}
{{ power_off_command }}
{% for line in hard_reset_command %}{{ line }}
{% endfor %}"""


def commands():
    dictionary = (RIG_DIR / "lava-device-dictionary.jinja2").read_text()
    loader = jinja2.DictLoader({"dictionary": PRINTER, "dut": dictionary + DEVICE_TYPE})
    rendered = jinja2.Environment(loader=loader).get_template("dut").render()
    on, off, *reset = [line for line in rendered.splitlines() if line.strip()]
    return on, off, reset


def test_power_and_reset_lines_switch_relay_2(board):
    on, off, reset = commands()
    assert run(on).returncode == 0
    assert relay_state() == "on\n"
    assert run(off).returncode == 0
    assert relay_state() == "off\n"
    for line in reset:
        assert run(line).returncode == 0
    assert relay_state() == "on\n"
    run(off)


def test_a_missing_board_is_an_infrastructure_error():
    on, _, _ = commands()
    done = run(on.replace(BOARD, BOARD + "-unplugged"))
    assert done.returncode == 3
    assert "no such device" in done.stderr
