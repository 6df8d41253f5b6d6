#!/usr/bin/env bash
# relay-bridge against the real tools: a private mosquitto from Debian's
# package on a free 127.0.0.1 port (anonymous; with a password file and
# allow_anonymous false; with TLS from a CA made here with openssl), the
# boards played by relay-board-sim (both status firmwares), and Home
# Assistant's side through Debian's python3-paho-mqtt, under Debian's
# /usr/bin/python3 (tests/bridge/test_bridge_mqtt.py), and the
# configuration's refusals through --check-config. Uses the programs built
# in $BUILD_DIR (default build/); every wait is bounded, and everything
# started here is ended here. Arguments go to pytest (-k NAME for some).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

build=${BUILD_DIR:-build}
cmake --build "$build" --target relay-bridge relay-board-sim relayctl -j2 >/dev/null
bridge=$PWD/$build/bridge/relay-bridge

work=$(mktemp -d /tmp/relay-bridge-stage-XXXXXX)
chmod 700 "$work"
trap 'rm -rf "$work"' EXIT

# A CA of this run's own, a broker certificate it signs for the names the
# tests reach it by and one for another name, and a second CA that signed
# nothing the broker shows.
certs=$work/certs
mkdir -p "$certs"
make_certificates() {
  local days=2 subject
  openssl req -x509 -newkey rsa:2048 -nodes -days "$days" -subj "/CN=relay-bridge test CA" \
    -keyout "$certs/ca.key" -out "$certs/ca.crt"
  openssl req -x509 -newkey rsa:2048 -nodes -days "$days" -subj "/CN=some other CA" \
    -keyout "$certs/other-ca.key" -out "$certs/other-ca.crt"
  openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" \
    -keyout "$certs/server.key" -out "$certs/server.csr"
  printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\n' >"$certs/server.ext"
  openssl x509 -req -in "$certs/server.csr" -CA "$certs/ca.crt" -CAkey "$certs/ca.key" \
    -CAcreateserial -days "$days" -extfile "$certs/server.ext" -out "$certs/server.crt"
  # Signed by the right CA, for a name the tests do not reach the broker by.
  printf 'subjectAltName=DNS:broker.invalid\n' >"$certs/other-name.ext"
  openssl x509 -req -in "$certs/server.csr" -CA "$certs/ca.crt" -CAkey "$certs/ca.key" \
    -CAcreateserial -days "$days" -extfile "$certs/other-name.ext" -out "$certs/other-name.crt"
}
make_certificates >"$work/openssl.log" 2>&1 || { cat "$work/openssl.log"; exit 1; }

echo "== relay-bridge through mosquitto (anonymous, password, TLS) against the simulator"
BRIDGE_PROGRAM=$bridge BRIDGE_SIM=$PWD/$build/sim/relay-board-sim \
BRIDGE_RELAYCTL=$PWD/$build/relayctl/relayctl BRIDGE_WORK=$work \
  PYTHONDONTWRITEBYTECODE=1 timeout 900 /usr/bin/python3 -m pytest -v -p no:cacheprovider \
    --rootdir "$PWD/tests/bridge" --basetemp "$work/pytest" tests/bridge "$@"
