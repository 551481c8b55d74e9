#!/usr/bin/env bash
# Plays many battles the computer fights against itself, in parallel processes, and writes
# the tally: who won each battle in each game mode over the seeds.
#   soak.sh SOAK_COMPUTER OUT_DIR [--quick] [--jobs N] [--seeds N] [--turns N]
# The full soak plays every shipped battle in each of the three modes with seeds 1..N
# (6 by default: 108 battles; make soak takes 20: 360), and the campaign with the same modes
# and seeds: the ford, then the ridge's pursuit with the army that won the ford, then the
# storm with the army that won the ridge (its rows "P002k+", "P003k+": the battles reached);
# --quick plays three short battles and a short campaign. OUT_DIR gets lines.txt
# (one line a battle), faults.txt (what the battles reported) and tally.md. The status is
# 0 when every battle ran clean (no crash, hang or fault; a battle may end at the turn limit).
set -uo pipefail

program=${1:?soak_computer program}
out=${2:?output folder}
shift 2
quick=0 jobs=12 seeds=6 turns=60
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) quick=1 ;;
    --jobs) jobs=$2; shift ;;
    --seeds) seeds=$2; shift ;;
    --turns) turns=$2; shift ;;
    *) echo "soak.sh: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done

battles="P001s P002s P003s P002k P003k Skirmish"
campaign="P001s,P002k,P003k"
mkdir -p "$out"
runs="$out/runs.txt"
: >"$runs"
if [ "$quick" = 1 ]; then
  turns=6
  printf '%s\n' "P001s 0 1" "Skirmish 2 2" "P002k 1 3" "P001s,P002k 0 4" >"$runs"
else
  for b in $battles $campaign; do
    for m in 0 1 2; do
      for s in $(seq 1 "$seeds"); do echo "$b $m $s" >>"$runs"; done
    done
  done
fi

# One battle: its line, or a line saying how it failed when the program gave none (a crash,
# the time bound of the whole battle).
one() {
  local b=$1 m=$2 s=$3 line status
  line=$(timeout 1800 "$program" "$b" "$m" "$s" --turns "$turns" 2>>"$out/faults.$b.$m.$s")
  status=$?
  [ -n "$line" ] || line="battle=${b%%,*} mode=$m seed=$s winner=0 turns=0 ticks=0 crashed=$status"
  [ "$status" = 0 ] || line="$line status=$status"
  # A campaign's run is told in the run list's words, so that each run's lines are counted.
  echo "$line" | sed "s/^/run=${b} /"
}
export -f one
export program out turns

start=$(date +%s)
xargs -P "$jobs" -L 1 bash -c 'one "$@"' _ <"$runs" | sort -V >"$out/lines.txt"
seconds=$(( $(date +%s) - start ))
cat "$out"/faults.*.*.* >"$out/faults.txt" 2>/dev/null || true
rm -f "$out"/faults.*.*.*

# The tally: per battle and mode, the wins of each side, the battles stopped at the turn
# limit, the wins as a vital unit fell and as the last engine fell, the turns a battle took
# (shortest, median, longest) and the runs that failed.
awk -v seconds="$seconds" -v turns="$turns" '
  function field(name,   i, kv) {
    for (i = 1; i <= NF; i++) { split($i, kv, "="); if (kv[1] == name) return kv[2] }
    return ""
  }
  {
    # A campaign begins with a battle the soak plays alone too, from the same seed: counted once.
    if (index(field("run"), ",") > 0 && field("battle") !~ /[+]$/) next
    key = field("battle") " " field("mode")
    if (!(key in runs)) order[++n] = key
    runs[key]++
    w = field("winner")
    wins[key, w]++
    if (field("by") == "vital") vital[key]++
    if (field("by") == "engines") engines[key]++
    t[key, runs[key]] = field("turns") + 0
    if (field("status") != "" || field("crashed") != "") failed[key]++
    total++
  }
  END {
    printf "%d battles, turn limit %d, %d s.\n\n", total, turns, seconds
    print "| battle | mode | battles | side 1 won | side 2 won | at the turn limit | won as a vital unit fell | won as the engines fell | turns (least, median, most) | failed |"
    print "|---|---|---|---|---|---|---|---|---|---|"
    for (k = 1; k <= n; k++) {
      key = order[k]; split(key, p, " ")
      m = runs[key]
      for (i = 1; i <= m; i++) v[i] = t[key, i]
      for (i = 2; i <= m; i++) { x = v[i]; j = i - 1; while (j >= 1 && v[j] > x) { v[j + 1] = v[j]; j-- } v[j + 1] = x }
      printf "| %s | %s | %d | %d | %d | %d | %d | %d | %d, %d, %d | %d |\n", p[1], p[2], m, wins[key, 1] + 0,
             wins[key, 2] + 0, wins[key, 0] + 0, vital[key] + 0, engines[key] + 0, v[1], v[int((m + 1) / 2)], v[m],
             failed[key] + 0
    }
  }' "$out/lines.txt" >"$out/tally.md" || { echo "soak.sh: the tally could not be made" >&2; exit 1; }

cat "$out/tally.md"
# Every run's first battle gives a line (a campaign's later battles add theirs).
firsts=$(grep -vc 'battle=[^ ]*+ ' "$out/lines.txt")
if [ "$firsts" != "$(wc -l <"$runs")" ]; then
  echo "soak.sh: $(wc -l <"$runs") runs were started, $firsts came back" >&2
  exit 1
fi
if grep -q -e ' status=' -e ' crashed=' "$out/lines.txt"; then
  echo "soak.sh: some battles failed (see $out/lines.txt and $out/faults.txt)" >&2
  exit 1
fi
exit 0
