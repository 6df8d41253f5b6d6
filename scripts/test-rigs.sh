#!/usr/bin/env bash
# The rigs that call relayctl, run against relay-board-sim with the example
# configurations of packaging/examples/ (the board's port and the program's
# path substituted): labgrid through its pytest plugin, pdudaemon with its
# HTTP listener on 127.0.0.1, and the Home Assistant, LAVA and udev examples'
# contracts. Debian's labgrid and pdudaemon live under /usr/bin/python3,
# which is called by its path (another python3 may come first on PATH).
# Uses the programs built in $BUILD_DIR (default build/); installs nothing
# beyond scripts/install-deps.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

build=${BUILD_DIR:-build}
cmake --build "$build" --target relayctl relay-board-sim -j2 >/dev/null
relayctl=$PWD/$build/relayctl/relayctl
sim=$PWD/$build/sim/relay-board-sim

rig=$(mktemp -d /tmp/relay-rigs-XXXXXX)
trap 'rm -rf "$rig"' EXIT
mkdir -p "$rig/bin" "$rig/examples"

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

echo "== Rigs: labgrid, pdudaemon, Home Assistant, LAVA, udev against the simulator"
RIG_DIR=$rig/examples RIG_BOARD=$rig/relay-board RIG_RELAYCTL=$relayctl RIG_SIM=$sim \
RIG_CALLS=$rig/calls RIG_PDUDAEMON_PORT=$pdu_port \
  PYTHONDONTWRITEBYTECODE=1 timeout 300 /usr/bin/python3 -m pytest -v -p no:cacheprovider --rootdir "$PWD/tests/rigs" \
    --lg-env "$rig/examples/labgrid-env.yaml" tests/rigs
