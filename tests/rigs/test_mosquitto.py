"""The mosquitto example (mosquitto-relay-bridge.conf) as mosquitto itself
takes it, on a free port of 127.0.0.1 for a moment, with a password file
made by mosquitto_passwd: a user with the right password gets in, nobody
else does."""

import re
import subprocess
import threading

import paho.mqtt.client as mqtt

from bridge_parts import Mosquitto, free_port
from conftest import RIG_DIR

USER, PASSWORD = "bench", "rig-password"
ACCEPTED = 0


def example(port, passwords):
    text = (RIG_DIR / "mosquitto-relay-bridge.conf").read_text()
    text, listeners = re.subn(r"^listener 1883 127\.0\.0\.1$", f"listener {port} 127.0.0.1", text,
                              flags=re.M)
    text, files = re.subn(r"^password_file /etc/mosquitto/passwd$", f"password_file {passwords}",
                          text, flags=re.M)
    assert (listeners, files) == (1, 1)
    return text


def connection_result(port, user, password):
    """The broker's answer to a client's CONNECT (0: accepted)."""
    answered, result = threading.Event(), []
    client = mqtt.Client(client_id=f"rig-login-{user}")
    if user is not None:
        client.username_pw_set(user, password)
    client.on_connect = lambda client, userdata, flags, rc: (result.append(rc), answered.set())
    client.connect("127.0.0.1", port)
    client.loop_start()
    try:
        assert answered.wait(15), "mosquitto did not answer"
    finally:
        client.loop_stop()
        client.disconnect()
    return result[0]


def test_the_listener_lets_in_only_users_of_the_password_file(tmp_path):
    passwords = tmp_path / "passwd"
    subprocess.run(["mosquitto_passwd", "-c", "-b", str(passwords), USER, PASSWORD], check=True,
                   timeout=15, capture_output=True)
    port = free_port()
    broker = Mosquitto(tmp_path, port, example(port, passwords)).start()
    try:
        for user, password, accepted in [(USER, PASSWORD, True), (USER, "wrong", False),
                                         ("nobody", PASSWORD, False), (None, None, False)]:
            result = connection_result(port, user, password)
            assert (result == ACCEPTED) == accepted, (user, password, result)
    finally:
        broker.stop()
