#!/bin/sh
# Fails when the sources hold a text that the .ts lacks, or the .ts holds a text without its
# English translation.
#   check-translations.sh LUPDATE LRELEASE SOURCE_DIR TS_FILE
set -eu
lupdate=$1 lrelease=$2 source=$3 ts=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$ts" "$work/check.ts"

"$lupdate" -locations none -no-obsolete "$source/app" "$source/control" "$source/input" "$source/mount" "$source/settings" "$source/headless" -ts "$work/check.ts" \
    >"$work/lupdate.log" 2>&1
cat "$work/lupdate.log"
grep -q "(0 new and" "$work/lupdate.log" || { echo "FAIL: texts missing from $ts"; exit 1; }

"$lrelease" "$work/check.ts" -qm "$work/check.qm" >"$work/lrelease.log" 2>&1
cat "$work/lrelease.log"
if grep -q "untranslated" "$work/lrelease.log" || ! grep -q " 0 unfinished)" "$work/lrelease.log"; then
    echo "FAIL: unfinished English texts in $ts"
    exit 1
fi
echo "all texts translated"
