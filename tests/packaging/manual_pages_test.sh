#!/usr/bin/env bash
# claimwright --help and -h print the help on standard output and exit 0; the help describes every
# command the tool has (the list a bare `claimwright` prints); the manual pages the build made
# render without warnings and carry every command, the exit codes, the options and the examples.
# Usage: manual_pages_test.sh CLAIMWRIGHT DOC_DIR
set -euo pipefail
claimwright=$1
doc=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "manual pages: $*" >&2; exit 1; }

help=$("$claimwright" --help 2>"$tmp/stderr") || fail "--help exited $?"
[ ! -s "$tmp/stderr" ] || fail "--help wrote to standard error: $(cat "$tmp/stderr")"
[ "$("$claimwright" -h)" = "$help" ] || fail "-h differs from --help"

# Every registered command, as the bare call lists it: "  claimwright NAME ARGS".
commands=$("$claimwright" 2>&1 >/dev/null | sed -n 's/^  claimwright //p' | sed 's/ *$//') || true
[ -n "$commands" ] || fail "the bare call lists no commands"
while read -r line; do
  name=${line%% *}
  # The command's line in the help, with its description beside it or indented under it.
  found=$(grep -A1 -F -- "  $line" <<<"$help" | head -n 2) || fail "the help lacks '$line'"
  beside=${found%%$'\n'*}
  beside=${beside#"  $line"}
  under=${found#*$'\n'}
  [[ $beside =~ ^\ {2,}[A-Z] || ( -z $beside && $under =~ ^\ {20}[A-Z] ) ]] ||
    fail "the help does not describe '$line'"
  # The page: the command as an entry of its own.
  page_commands+=("$name")
done <<<"$commands"

page=$(MANWIDTH=200 man --warnings -l "$doc/claimwright.1.gz" 2>"$tmp/warnings") || fail "man claimwright.1.gz"
[ ! -s "$tmp/warnings" ] || fail "claimwright.1: $(cat "$tmp/warnings")"
for name in "${page_commands[@]}"; do
  grep -q -E "^ +$name( |$)" <<<"$page" || fail "claimwright.1 lacks the command $name"
done
for heading in NAME SYNOPSIS DESCRIPTION OPTIONS EXAMPLES; do
  grep -q -x "$heading" <<<"$page" || fail "claimwright.1 lacks the section $heading"
done
for text in "Exit status:" "--no-check" "--version" "\$ claimwright sample > report.json"; do
  grep -q -F -- "$text" <<<"$page" || fail "claimwright.1 lacks '$text'"
done

page=$(man --warnings -l "$doc/larkhaven.1.gz" 2>"$tmp/warnings") || fail "man larkhaven.1.gz"
[ ! -s "$tmp/warnings" ] || fail "larkhaven.1: $(cat "$tmp/warnings")"
for heading in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" FILES; do
  grep -q -x "$heading" <<<"$page" || fail "larkhaven.1 lacks the section $heading"
done
echo "manual pages: the help and both pages describe every command"
