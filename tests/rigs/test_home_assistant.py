"""The Home Assistant examples' contracts. The command_line switch: each
command run by a shell within command_timeout, exit status 0, command_state's
printed text through value_template giving the switch's state, and through
availability whether there is a state at all. The dashboard card: the four
switches of a board as Home Assistant names them from what relay-bridge
discovers."""

import re
import time
import unicodedata

import jinja2
import yaml

from bridge_parts import wait_until
from conftest import BOARD, RIG_DIR, run


def switch():
    config = yaml.safe_load((RIG_DIR / "home-assistant-switch.yaml").read_text())
    return config["command_line"][0]["switch"]


def rendered(template, value):
    return jinja2.Template(template).render(value=value)


def state_value(command):
    """The text Home Assistant hands a switch's templates: the command's
    output stripped when it exits 0, else str(None)."""
    done = run(command)
    return done.stdout.strip() if done.returncode == 0 else "None"


def state_of(entity):
    done = run(entity["command_state"])
    assert done.returncode == 0, done.stderr
    # Home Assistant strips the output before handing it to the template.
    return rendered(entity["value_template"], done.stdout.strip())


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


def test_the_switch_is_unavailable_while_relayctl_get_fails(board):
    entity = switch()
    present = entity["command_state"]
    missing = present.replace(BOARD, BOARD + "-unplugged")
    assert run(missing).returncode == 3  # no such device
    for command, available in [(present, "True"), (missing, "False")]:
        assert rendered(entity["availability"], state_value(command)) == available, command


def entity_id(discovered):
    """The id Home Assistant gives a discovered switch of a device: the
    device's name and the switch's, in ASCII, lower case, every run of
    anything else one '_'."""
    name = f"{discovered['device']['name']} {discovered['name']}"
    ascii_name = unicodedata.normalize("NFKD", name).encode("ascii", "ignore").decode()
    return "switch." + re.sub(r"[^a-z0-9]+", "_", ascii_name.lower()).strip("_")


def test_the_dashboard_card_shows_the_four_switches_of_a_board_as_discovered(
        private_broker, start_bridge):
    _, watcher, names = start_bridge(private_broker)
    assert wait_until(lambda: len(watcher.discovery()) == 4 * len(names))
    first = sorted((config["unique_id"], config) for config in watcher.discovery().values()
                   if config["device"]["identifiers"] == [f"relay_bridge_{names[0]}"])
    card = yaml.safe_load((RIG_DIR / "home-assistant-dashboard.yaml").read_text())
    assert card["type"] == "entities"
    assert [row["entity"] for row in card["entities"]] == [entity_id(c) for _, c in first]
    assert len(card["entities"]) == 4
