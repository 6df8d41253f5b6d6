#!/usr/bin/env bash
# Fails when a text of relay-board-check that goes through Tr or ToTranslate
# has no translation in one of its catalogues, or when a catalogue still
# translates a text the program no longer has.
# Usage: catalogue_complete.sh XGETTEXT MSGCMP SOURCE_DIR POT_FILE
set -euo pipefail
xgettext=$1 msgcmp=$2 sources=$3 pot=$4
"$xgettext" --keyword=Tr --keyword=ToTranslate --language=C++ --from-code=UTF-8 \
  --no-location -o "$pot" "$sources"/*.cpp "$sources"/*/*.cpp
status=0
for po in "$sources"/po/*.po; do
  echo "-- $po"
  "$msgcmp" "$po" "$pot" || status=1
  "$msgcmp" --use-untranslated "$pot" "$po" || status=1
done
exit "$status"
