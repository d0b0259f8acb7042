#!/usr/bin/env bash
# Whole processes side by side, both writing their PDF file from the same JPEG files:
# `claimwright pdf` of a report of N expenses with a receipt photo each (report pages and
# receipt pages) against `img2pdf` of the same photos (picture pages only), for N = 10 and 200.
# The two run in turn, A B A B ..., and the figure is the median of the pairs' ratios, so that
# a machine whose speed drifts during the run still compares like with like.
# Figures only: nothing here passes or fails on a time. Run it on a quiet machine.
#   bench/pdf_vs_img2pdf.sh CLAIMWRIGHT PICTURE_FOLDER... [-- RUNS]
set -euo pipefail
claimwright=$1
shift
folders=()
runs=7
while [ $# -gt 0 ]; do
  if [ "$1" = "--" ]; then
    runs=$2
    break
  fi
  folders+=("$1")
  shift
done
mapfile -t photos < <(find "${folders[@]}" -maxdepth 1 -type f -name '*.jpg' | sort)
if [ ${#photos[@]} -eq 0 ]; then
  echo "no JPEG photos in ${folders[*]}" >&2
  exit 2
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The report: the sample's first expense N times under new ids, each with a photo (taken in
# turn when there are fewer than N) as <id>.jpg.
makeReport() {
  local count=$1 dir=$2
  mkdir -p "$dir/pictures"
  "$claimwright" sample | python3 -c '
import json, shutil, sys
count, dir, photos = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
report = json.load(sys.stdin)
first = report["items"][0]
report["items"] = []
with open(dir + "/list", "w") as listing:
    for i in range(count):
        expense = dict(first, id="bench%04d" % i, vendor="Vendor %d" % (i + 1))
        report["items"].append(expense)
        path = "%s/pictures/%s.jpg" % (dir, expense["id"])
        shutil.copyfile(photos[i % len(photos)], path)
        listing.write(path + "\n")
with open(dir + "/report.json", "w") as out:
    json.dump(report, out)
' "$count" "$dir" "${photos[@]}"
}

# Seconds of wall time the command takes.
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || echo "failed: $*" >&2
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN {print b - a}'
}

median() { sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

for count in 10 200; do
  dir="$work/$count"
  makeReport "$count" "$dir"
  mapfile -t files <"$dir/list"
  ours=() theirs=() ratios=()
  # One warm-up of each, not counted.
  seconds "$claimwright" pdf "$dir/report.json" --pictures "$dir/pictures" -o "$dir/claimwright.pdf" >/dev/null
  seconds img2pdf "${files[@]}" -o "$dir/img2pdf.pdf" >/dev/null
  for ((i = 0; i < runs; i++)); do
    a=$(seconds "$claimwright" pdf "$dir/report.json" --pictures "$dir/pictures" -o "$dir/claimwright.pdf")
    b=$(seconds img2pdf "${files[@]}" -o "$dir/img2pdf.pdf")
    ours+=("$a")
    theirs+=("$b")
    ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN {print a / b}')")
  done
  printf '%s pictures: claimwright pdf %s s, img2pdf %s s (medians of %s), %.2fx (median of the pairs)\n' \
    "$count" "$(printf '%s\n' "${ours[@]}" | median)" "$(printf '%s\n' "${theirs[@]}" | median)" "$runs" \
    "$(printf '%s\n' "${ratios[@]}" | median)"
done
