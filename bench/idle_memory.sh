#!/usr/bin/env bash
# The memory an idle window holds, measured from outside as a person's process monitor sees it:
# resident and proportional (PSS) memory summed over the window's whole process tree (the
# window and the workers it started), WAIT seconds after the window went idle, for
#   - an empty report, the window opened and left alone;
#   - a report of 200 expenses: a stored draft of 195 and a batch of 5 receipts opened with the
#     window, measured as soon as the batch was read (its readers kept warm) and WAIT seconds
#     later;
# against the minimal Qt Widgets window (bench/minimal_window --stay) in the same run.
# Figures only: nothing here passes or fails.
#   bench/idle_memory.sh BUNDLE MINIMAL_WINDOW RECEIPT_FOLDER [WAIT]
# BUNDLE is the build's bundle folder (larkhaven, claimwright); RECEIPT_FOLDER holds the
# receipt pictures of the batch (the first 5 JPEGs are read). WAIT defaults to 60 seconds.
set -euo pipefail
bundle=$(realpath "$1")
minimal=$(realpath "$2")
receipts=$3
wait=${4:-60}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
# No keyring is asked: QtKeychain waits for ever on a session bus that does not answer.
export DBUS_SESSION_BUS_ADDRESS=disabled:

work=$(mktemp -d)
started=()
cleanup() {
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The process and all its descendants.
tree() {
  local pid=$1
  echo "$pid"
  for child in $(ps -o pid= --ppid "$pid"); do tree "$child"; done
}

# Resident and proportional memory in MiB, summed over the tree, and its count of processes.
measure() {
  local rss=0 pss=0 count=0
  for pid in $(tree "$1"); do
    local r p
    r=$(awk '/^Rss:/ {print $2}' "/proc/$pid/smaps_rollup" 2>/dev/null) || continue
    p=$(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup" 2>/dev/null) || continue
    rss=$((rss + r)) pss=$((pss + p)) count=$((count + 1))
  done
  awk -v r="$rss" -v p="$pss" -v c="$count" \
    'BEGIN {printf "%.0f MiB resident, %.0f MiB proportional, %d processes\n", r / 1024, p / 1024, c}'
}

# The items of the stored draft, once there is one.
draftItems() {
  python3 -c 'import json,sys; print(len(json.load(open(sys.argv[1]))["items"]))' "$1" 2>/dev/null || echo 0
}

mapfile -t batch < <(find "$receipts" -maxdepth 1 -type f -name '*.jpg' | sort | head -n 5)

# A draft of 195 expenses made from a line the tool reads from the first receipt.
seed() {
  local folder=$1/claimwright
  mkdir -p "$folder"
  XDG_DATA_HOME=$1 "$bundle/claimwright" read "${batch[0]}" 2>/dev/null | python3 -c '
import copy, json, sys
report = json.load(sys.stdin)["report"]
line = report["items"][0]
report["items"] = []
for i in range(195):
    item = copy.deepcopy(line)
    item["id"] = "seeded-%03d" % i
    item["vendor"] = "Vendor %d" % i
    report["items"].append(item)
json.dump(report, open(sys.argv[1], "w"))
' "$folder/draft.json"
}

# Runs the window on its own data folder, waits until it is idle, waits WAIT seconds, measures.
window() {
  local what=$1 expected=$2
  shift 2
  local data=$work/$what
  mkdir -p "$data"
  [[ $expected -gt 0 ]] && seed "$data"
  XDG_DATA_HOME=$data XDG_RUNTIME_DIR=$data "$bundle/larkhaven" "$@" >/dev/null 2>&1 &
  local pid=$!
  started+=("$pid")
  if [[ $expected -gt 0 ]]; then
    for ((i = 0; i < 600 && $(draftItems "$data/claimwright/draft.json") < expected; i++)); do sleep 1; done
    # With the readers of the batch still kept warm for the next one.
    printf '%-34s %s\n' "$what, at once:" "$(measure "$pid")"
  fi
  sleep "$wait"
  printf '%-34s %s, %s expenses\n' "$what:" "$(measure "$pid")" \
    "$(draftItems "$data/claimwright/draft.json")"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
}

"$minimal" --stay >/dev/null 2>&1 &
peer=$!
started+=("$peer")
sleep 5
printf '%-34s %s\n' "minimal window:" "$(measure "$peer")"
kill "$peer"

window "empty report" 0
window "200 expenses after a batch" 200 "${batch[@]}"
