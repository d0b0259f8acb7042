#!/usr/bin/env bash
# Whole processes side by side, each the median of RUNS runs on the same files:
#   - claimwright read of a batch with 1, 2, 4 and 8 readers against `tesseract --psm 6` on the
#     same pictures, $(nproc) at a time (xargs -P), single-threaded, as the ratio of wall times;
#   - claimwright read of one text-layer PDF against pdftotext on it, and what each later PDF of
#     a batch of ten adds, with and without the receipt pictures the window keeps, against
#     pdftotext on one file.
# Figures only: nothing here passes or fails on a time. Run it on a quiet machine.
#   bench/read_vs_peers.sh CLAIMWRIGHT PICTURE_FOLDER PDF [RUNS]
# A PICTURE_FOLDER of "-" leaves out the pictures and measures the PDFs only.
set -euo pipefail
claimwright=$1
pictures=$2
pdf=$3
runs=${4:-5}

# The median wall time of the command, in seconds.
wall() {
  local times=()
  for ((i = 0; i < runs; i++)); do
    local start end
    # The shell's own clock: a date process on each side would be timed with the command.
    start=$EPOCHREALTIME
    "$@" >/dev/null 2>&1 || true
    end=$EPOCHREALTIME
    times+=("$(awk -v a="$start" -v b="$end" 'BEGIN {print b - a}')")
  done
  printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'
}

# With the engine's threads off as the readers have them: on a busy machine its threads spin
# and the peer would be slower than it can be.
tesseractParallel() { printf '%s\0' "${files[@]}" | OMP_THREAD_LIMIT=1 xargs -0 -P "$(nproc)" -I{} tesseract {} - --psm 6; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

if [[ $pictures != - ]]; then
  mapfile -t files < <(find "$pictures" -maxdepth 1 -type f \( -name '*.jpg' -o -name '*.png' \) | sort | head -n 30)
  peer=$(wall tesseractParallel)
  echo "tesseract --psm 6, $(nproc) at a time, ${#files[@]} pictures: ${peer} s"
  for readers in 1 2 4 8; do
    ours=$(wall "$claimwright" read --readers "$readers" "${files[@]}")
    printf 'claimwright read --readers %s: %s s, %sx\n' "$readers" "$ours" "$(ratio "$ours" "$peer")"
  done
fi

# The batch: ten copies of the PDF under names of their own.
batch=$(mktemp -d)
trap 'rm -rf "$batch"' EXIT
copies=()
for ((i = 1; i <= 10; i++)); do
  cp "$pdf" "$batch/receipt-$i.pdf"
  copies+=("$batch/receipt-$i.pdf")
done
peer=$(wall pdftotext "$pdf" -)
first=$(wall "$claimwright" read "$pdf")
printf 'one text-layer PDF: pdftotext %s s, claimwright read %s s, %sx\n' "$peer" "$first" "$(ratio "$first" "$peer")"
whole=$(wall "$claimwright" read "${copies[@]}")
later=$(awk -v a="$whole" -v b="$first" 'BEGIN {print (a - b) / 9}')
printf 'each later PDF of a batch of 10: %.1f ms, %sx pdftotext on one file\n' "$(awk -v a="$later" 'BEGIN {print a * 1000}')" "$(ratio "$later" "$peer")"
first=$(wall "$claimwright" read --pictures "$batch/pictures" "$pdf")
whole=$(wall "$claimwright" read --pictures "$batch/pictures" "${copies[@]}")
later=$(awk -v a="$whole" -v b="$first" 'BEGIN {print (a - b) / 9}')
printf 'with pictures, as the window reads: first PDF %s s, each later PDF %.1f ms\n' "$first" "$(awk -v a="$later" 'BEGIN {print a * 1000}')"
