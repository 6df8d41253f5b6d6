"""The Home Assistant command_line switch's contract: each command run by a
shell within command_timeout, exit status 0, and command_state's printed
text through value_template giving the switch's state."""

import time

import jinja2
import yaml

from conftest import RIG_DIR, run


def switch():
    config = yaml.safe_load((RIG_DIR / "home-assistant-switch.yaml").read_text())
    return config["command_line"][0]["switch"]


def state_of(entity):
    done = run(entity["command_state"])
    assert done.returncode == 0, done.stderr
    # Home Assistant strips the output before handing it to the template.
    rendered = jinja2.Template(entity["value_template"]).render(value=done.stdout.strip())
    return rendered


def test_switch_commands_and_state_template(board):
    entity = switch()
    assert state_of(entity) == "False"
    for command, expected in [("command_on", "True"), ("command_off", "False")]:
        started = time.monotonic()
        done = run(entity[command])
        assert done.returncode == 0, done.stderr
        assert time.monotonic() - started < entity["command_timeout"]
        assert state_of(entity) == expected


def test_state_is_exactly_on_or_off(board):
    done = run(switch()["command_state"])
    assert done.stdout in ("on\n", "off\n")
    assert done.stderr == ""
