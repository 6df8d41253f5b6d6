#!/usr/bin/env bash
# The rigs that call relayctl or reach the board through relay-bridge, run
# against relay-board-sim with the example configurations of
# packaging/examples/ (the board's port and the program's path substituted):
# labgrid through its pytest plugin, pdudaemon with its HTTP listener on
# 127.0.0.1, labgrid's MQTT power driver through a private mosquitto and
# relay-bridge, and the Home Assistant, mosquitto, LAVA and udev examples'
# contracts. Debian's labgrid, pdudaemon and paho-mqtt live under
# /usr/bin/python3, which is called by its path (another python3 may come
# first on PATH). Uses the programs built in $BUILD_DIR (default build/);
# installs nothing beyond scripts/install-deps.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

build=${BUILD_DIR:-build}
cmake --build "$build" --target relayctl relay-board-sim relay-bridge -j2 >/dev/null
relayctl=$PWD/$build/relayctl/relayctl
sim=$PWD/$build/sim/relay-board-sim
bridge=$PWD/$build/bridge/relay-bridge

rig=$(mktemp -d /tmp/relay-rigs-XXXXXX)
trap 'rm -rf "$rig"' EXIT
mkdir -p "$rig/bin" "$rig/examples"
# relayctl finds the bridge that holds a board here, and nothing of the
# user's own session.
mkdir -m 700 "$rig/run"

# What the examples call: relayctl itself, each call logged with its status.
cat >"$rig/bin/relayctl" <<WRAPPER
#!/bin/sh
status=0
"$relayctl" "\$@" || status=\$?
echo "\$* -> \$status" >>"$rig/calls"
exit \$status
WRAPPER
chmod +x "$rig/bin/relayctl"

# A free port on the loopback address for pdudaemon's listener.
pdu_port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

for example in packaging/examples/*; do
  sed -e "s#/dev/relay-board#$rig/relay-board#g" \
      -e "s#\\brelayctl #$rig/bin/relayctl #g" \
      -e "s#16421#$pdu_port#g" "$example" >"$rig/examples/$(basename "$example")"
done

# labgrid 0.4.1's TasmotaPowerDriver reaches its broker on port 1883 and no
# other. In a network namespace of their own (root may make one) the rigs
# have a loopback of their own, where 1883 is free whatever this machine
# runs; elsewhere that rig takes 127.0.0.1:1883 when it is free and is
# skipped, saying why, when it is not.
private_network=()
if unshare --net true 2>/dev/null; then
  private_network=(unshare --net sh -c 'ip link set lo up && exec "$@"' private-network)
  echo "-- in a private network namespace: 127.0.0.1:1883 is the rigs' own"
fi

echo "== Rigs: labgrid, pdudaemon, relay-bridge, Home Assistant, mosquitto, LAVA, udev against the simulator"
RIG_DIR=$rig/examples RIG_BOARD=$rig/relay-board RIG_RELAYCTL=$relayctl RIG_SIM=$sim \
RIG_CALLS=$rig/calls RIG_PDUDAEMON_PORT=$pdu_port RIG_BRIDGE=$bridge XDG_RUNTIME_DIR=$rig/run \
  PYTHONDONTWRITEBYTECODE=1 timeout 300 "${private_network[@]}" \
    env -u RELAY_PANEL_SHARE /usr/bin/python3 -m pytest -v -rs -p no:cacheprovider \
    --rootdir "$PWD/tests/rigs" --lg-env "$rig/examples/labgrid-env.yaml" tests/rigs
