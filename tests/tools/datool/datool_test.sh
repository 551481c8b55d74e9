#!/usr/bin/env bash
# datool_test.sh DATOOL GAME_DIR
set -euo pipefail
datool=$1
game=$2
work=$(mktemp -d /tmp/vostrane-datool-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Text with comments, blank lines, CP1250 Polish letters (0xB9 0xEA 0xB3 0x9C) and a
# 255-byte line goes to a table and comes back the same, line for line.
{
    printf '! a comment\r\n'
    printf '[MENU]\n'
    printf '\n'
    printf 'Zwyci\xeastwo, \xb3\xb9ka, \x9cwiat\n'
    printf '%0255d\n' 7
    printf 'last line without an end'
} >"$work/in.txt"
"$datool" scramble "$work/in.txt" "$work/table.dat"
"$datool" unscramble "$work/table.dat" >"$work/out.txt"
printf '! a comment\n[MENU]\n\nZwyci\xeastwo, \xb3\xb9ka, \x9cwiat\n%0255d\nlast line without an end\n' 7 >"$work/expected.txt"
cmp "$work/out.txt" "$work/expected.txt" || fail "unscramble(scramble(text)) differs"
# Scrambled: the text does not show in the table.
if grep -q 'MENU' "$work/table.dat"; then fail "the table holds plain text"; fi
# Scrambling the same text again gives the same bytes.
"$datool" scramble "$work/out.txt" "$work/again.dat"
cmp "$work/table.dat" "$work/again.dat" || fail "the same lines gave another table"

# Every table of the open data set reads back into a table of the same bytes.
count=0
while IFS= read -r -d '' table; do
    "$datool" unscramble "$table" >"$work/t.txt"
    "$datool" scramble "$work/t.txt" "$work/t.dat"
    cmp "$table" "$work/t.dat" || fail "$table does not come back the same"
    count=$((count + 1))
done < <(find "$game/Data/DAT" -iname '*.dat' -print0 2>/dev/null)
[ "$count" -gt 0 ] || fail "no table found in $game/Data/DAT"

# Refused: a line longer than a table line may be (status 1, the line named), a missing
# file, a broken table, a wrong command line (status 2).
printf 'ok\n%0256d\n' 1 >"$work/long.txt"
set +e
"$datool" scramble "$work/long.txt" "$work/long.dat" 2>"$work/err.txt"; status=$?
set -e
[ "$status" = 1 ] || fail "a 256-byte line gave status $status"
grep -q ':2:' "$work/err.txt" || fail "the long line's number is not named: $(cat "$work/err.txt")"
[ ! -e "$work/long.dat" ] || fail "a refused text still wrote a table"
set +e
"$datool" unscramble "$work/missing.dat" 2>/dev/null; s1=$?
printf '\x10\x00\x00\x00abc' >"$work/short.dat"
"$datool" unscramble "$work/short.dat" >/dev/null 2>&1; s2=$?
"$datool" frobnicate 2>/dev/null; s3=$?
set -e
[ "$s1" = 1 ] || fail "a missing file gave status $s1"
[ "$s2" = 1 ] || fail "a short record gave status $s2"
[ "$s3" = 2 ] || fail "a wrong command gave status $s3"
echo "PASS ($count tables of the open data set)"
