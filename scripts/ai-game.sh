#!/usr/bin/env bash
# `make ai-game`: the sample world played by the computer alone. Every faction is computer-played
# ("AllAI" on) and the game is hosted TURNS turns in a row with `qor host`, each turn from the
# files the previous one wrote. The program and a copy of the shipped module go into a scratch
# folder of their own (mktemp -d), so the shipped data is never changed. The whole game is played
# twice from the same files, and the two game folders must be byte-identical.
# Prints each turn's time and the time of its computer pass ("Host: AI files done.").
# Fails on a turn that exits non-zero, on an "Exception caught:" line of the AI log, on a
# computer faction's orders file that is missing, or when the two games differ.
set -u
bin_dir=$(cd "${1:?usage: ai-game.sh <bin folder>}" && pwd) || exit 1
turns=${TURNS:-20}
module=MXB
game=MXB_Sample
src_dir=$(cd "$(dirname "$0")/.." && pwd)
shipped="$src_dir/data/$module"
if [ ! -x "$bin_dir/qor" ] || [ ! -f "$shipped/Saves/$game.hst" ]; then
  echo "ai-game: needs $bin_dir/qor and $shipped/Saves/$game.hst" >&2
  exit 1
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/qor-ai-game.XXXXXX") || exit 1
trap 'rm -rf -- "$scratch"' EXIT

now_ms() { date +%s%3N; }
# A turn's log, kept beside the game (empty when the pass wrote none).
keep_log() { if [ -f "$1" ]; then mv -- "$1" "$2"; else : >"$2"; fi; }

# One whole game in folder $1; the game folder is left in $1/$module/Saves/$game.
play() {
  local dir=$1 run=$2
  mkdir -p -- "$dir/$module/Saves/$game" || return 1
  ln -- "$bin_dir/qor" "$dir/qor" 2>/dev/null || cp -- "$bin_dir/qor" "$dir/qor" || return 1
  # The module without its saved games: the game folder holds the one hosted game alone.
  local entry
  for entry in "$shipped"/*; do
    [ "$(basename -- "$entry")" = Saves ] || cp -R -- "$entry" "$dir/$module/" || return 1
  done
  cp -- "$shipped/Saves/$game.hst" "$dir/$module/Saves/$game/$game.hst" || return 1
  local opt="$dir/$module/Settings/General.opt"
  grep -v '^[[:space:]]*AllAI[[:space:]]*=' "$opt" >"$opt.new" && echo "AllAI            = 1" >>"$opt.new" &&
    mv -- "$opt.new" "$opt" || return 1
  local logs="$dir/$module/Logs" total=0 turn
  # The shipped host file is hosted as it is first: that pass writes the turn files of turn 1,
  # from which the computer plays every later turn.
  (cd "$dir" && ./qor host "$game/$game.hst" >"$dir/turn0.out" 2>&1) || {
    echo "ai-game: the shipped game was not hosted:" >&2
    tail -n 20 "$dir/turn0.out" >&2
    return 1
  }
  local trn
  trn=$(cd "$dir/$module/Saves/$game" && ls -1 -- *.trn 2>/dev/null | head -n 1)
  if [ -z "$trn" ]; then
    echo "ai-game: the shipped game's pass wrote no turn file" >&2
    return 1
  fi
  for turn in $(seq 1 "$turns"); do
    local start end rc ai
    # Each pass writes its own logs: the last turn's are moved aside first.
    rm -f -- "$logs/!AILog.txt" "$logs/!HostLog.txt"
    start=$(now_ms)
    (cd "$dir" && ./qor host "$game/$trn" >"$dir/turn$turn.out" 2>&1)
    rc=$?
    end=$(now_ms)
    total=$((total + end - start))
    keep_log "$logs/!AILog.txt" "$dir/ai$turn.log"
    keep_log "$logs/!HostLog.txt" "$dir/host$turn.log"
    ai=$(grep -a -o 'Host: AI files done\.[^0-9]*[0-9]*' "$dir/host$turn.log" | tail -n 1 | grep -o '[0-9]*$')
    printf 'ai-game: run %s turn %2d: %6d ms (AI pass %s ms)\n' "$run" "$turn" $((end - start)) "${ai:-?}"
    if [ "$rc" -ne 0 ]; then
      echo "ai-game: turn $turn was not hosted (exit code $rc):" >&2
      tail -n 20 "$dir/turn$turn.out" >&2
      return 1
    fi
    if [ -z "$ai" ]; then
      echo "ai-game: turn $turn: the computer did not play (no \"Host: AI files done.\" line)" >&2
      return 1
    fi
    if grep -a -q 'Exception caught:' "$dir/ai$turn.log"; then
      echo "ai-game: turn $turn: the AI log holds an exception:" >&2
      grep -a 'Exception caught:' "$dir/ai$turn.log" >&2
      return 1
    fi
    if ! grep -a -q 'Orders file written:' "$dir/ai$turn.log"; then
      echo "ai-game: turn $turn: the computer wrote no orders file" >&2
      return 1
    fi
    # Every faction's orders reach the turn: none stands in with its own record.
    if grep -a -E 'No orders file|Orders file of another turn|Orders file without orders|Orders file refused' \
      "$dir/host$turn.log" >&2; then
      echo "ai-game: turn $turn: an orders file was not merged" >&2
      return 1
    fi
  done
  echo "ai-game: run $run: $turns turns in $total ms"
}

play "$scratch/a" 1 || exit 1
play "$scratch/b" 2 || exit 1
if ! diff -r -q -- "$scratch/a/$module/Saves" "$scratch/b/$module/Saves"; then
  echo "ai-game: the two games from the same files differ" >&2
  exit 1
fi
echo "ai-game: $turns turns hosted twice, every faction computer-played; the two games are byte-identical."
exit 0
