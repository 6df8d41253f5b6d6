"""The MQTT side of the rigs: the example relay-bridge.conf with its broker's
port and its boards' ports substituted, and a client that keeps what the
broker says, as Home Assistant and labgrid see it. Every wait is bounded."""

import json
import re
import threading
import time

import paho.mqtt.client as mqtt

from bridge_parts import WAIT, wait_until

SECTION = re.compile(r"\s*\[\s*(\w+)\s*([^\]]*?)\s*\]")
PORT = re.compile(r"(\s*port\s*=\s*)(\S+)(.*)")


def example_config(text, broker_port, board_ports):
    """relay-bridge.conf with the broker's port and, board by board in the
    file's order, the boards' ports replaced; the board names in order."""
    lines, boards, section = [], [], None
    for line in text.splitlines():
        if header := SECTION.match(line):
            section = header.group(1)
            if section == "board":
                boards.append(header.group(2))
        elif (port := PORT.match(line)) and section in ("mqtt", "board"):
            if section == "board" and len(boards) > len(board_ports):
                raise ValueError(f"the example has more boards than {len(board_ports)}")
            value = str(broker_port) if section == "mqtt" else board_ports[len(boards) - 1]
            line = port.group(1) + value + port.group(3)
        lines.append(line)
    return "\n".join(lines) + "\n", boards


class Watcher:
    """A client that keeps every message the broker sends it."""

    def __init__(self, port, topics=("#",)):
        self.messages = []  # (topic, payload as text)
        self.lock = threading.Lock()
        subscribed = threading.Event()
        self.client = mqtt.Client(client_id=f"rig-watcher-{time.monotonic_ns()}")
        self.client.on_message = self._keep
        self.client.on_subscribe = lambda *_: subscribed.set()
        self.client.on_connect = lambda client, *_: client.subscribe([(t, 1) for t in topics])
        self.client.connect("127.0.0.1", port)
        self.client.loop_start()
        if not subscribed.wait(WAIT):
            self.stop()
            raise RuntimeError(f"no subscription on 127.0.0.1:{port}")

    def _keep(self, client, userdata, message):
        with self.lock:
            self.messages.append((message.topic, message.payload.decode(errors="replace")))

    def said(self, topic, since=0):
        """What `topic` said, in order, after the first `since` messages."""
        with self.lock:
            return [payload for t, payload in self.messages[since:] if t == topic]

    def count(self):
        with self.lock:
            return len(self.messages)

    def wait_for(self, topic, payload, since=0):
        return wait_until(lambda: payload in self.said(topic, since))

    def discovery(self, prefix="homeassistant"):
        """The switches' discovery configs, by topic, as JSON."""
        with self.lock:
            return {topic: json.loads(payload) for topic, payload in self.messages
                    if topic.startswith(prefix + "/switch/") and topic.endswith("/config")}

    def stop(self):
        self.client.loop_stop()
        self.client.disconnect()
