#!/usr/bin/env bash
# relay-board-check.exe on a console, as in a Command Prompt, in Portuguese:
# the accents of its help (standard output) and of a usage error (standard
# error) show as the characters they are, not as the console's code page
# reads their UTF-8 bytes. Wine gives a program it starts on a terminal a
# console of its own, which writes to that terminal in the terminal's
# character set (UTF-8 here, in a pt_BR locale made for the test).
# Usage: console_text.sh WINE_GUARD PROGRAM
set -euo pipefail
guard=$1 program=$2

locales=$(mktemp -d)
trap 'rm -rf "$locales"' EXIT
localedef -i pt_BR -f UTF-8 "$locales/pt_BR.UTF-8"

# What the terminal shows of the program run with ARGS, without the
# console's cursor sequences and CRs; the guard's status (77: skipped) or
# the program's.
shown() {
  LOCPATH=$locales LANG=pt_BR.UTF-8 LC_ALL= LC_MESSAGES= \
    timeout 60 script -qec "$guard $program $*" /dev/null </dev/null \
    | sed 's/\x1b\[[0-9;?]*[A-Za-z]//g; s/\r//g'
}

status=0
help=$(shown --help) || status=$?
[ "$status" -ne 77 ] || { echo "$help"; exit 77; }
mistake=$(shown) || true

failed=0
expect() {
  local name=$1 text=$2 words=$3
  if ! grep -qF -- "$words" <<<"$text"; then
    echo "FAIL: $name does not show: $words"
    echo "$text" | head -20
    failed=1
  fi
}
expect "--help" "$help" "Opções:"
expect "--help" "$help" "Verificações:"
expect "--help" "$help" "  --port COMn     a porta serial onde está a placa, como COM3"
expect "a usage error" "$mistake" "relay-board-check: --port é necessário: a porta serial"
[ "$status" -eq 0 ] || { echo "FAIL: --help exited with $status"; failed=1; }
exit "$failed"
