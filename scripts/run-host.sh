#!/usr/bin/env bash
# `make run`: hosts the shipped turn of the sample game with `qor host`, then turns 2 to 4, each
# from the human seat's (Ardenia's) new turn file, where the computer plays the other nations. The shipped game and
# its orders files are first copied into a game folder of its own in the run's Saves folder, so
# that every run hosts the shipped turn and the shipped data is never changed. Only exit code 0
# passes.
set -u
bin_dir=$(cd "$1" && pwd) || exit 1
game=$2
module=MXB
src_dir=$(cd "$(dirname "$0")/.." && pwd)
shipped="$src_dir/data/$module/Saves/$game"
name=${game%.*}
saves="$bin_dir/$module/Saves"
folder="$saves/$name"
if [ ! -f "$shipped" ]; then
  echo "make run: the shipped game $shipped is missing" >&2
  exit 1
fi
rm -rf -- "$folder" "$saves/.$name.hosting" "$saves/.$name.hosted"
mkdir -p -- "$folder" && cp -- "$shipped" "$folder/$game" || exit 1
for orders in "$src_dir/data/$module/Saves/$name~"*.ord; do
  [ -f "$orders" ] && { cp -- "$orders" "$folder/" || exit 1; }
done
cd "$bin_dir" || exit 1
./qor host "$name/$game"
rc=$?
if [ "$rc" -ne 0 ]; then
  echo "make run: the turn was not hosted (exit code $rc); see $bin_dir/$module/Logs/!Main log.txt" >&2
  exit "$rc"
fi
# Turns 2 to 4, each as Ardenia's player ends it: his orders file is written and the host file
# beside his new turn file is hosted, the computer playing the other nations first.
# The computer players' log is emptied by every pass and the program tidies its log folder:
# each turn's is kept in a folder of this script's own, "AILogs" beside the program, as
# "!AILog turn N.txt", so that what the README names for turns 2 and 3 can be read too.
logs="$bin_dir/$module/Logs"
kept_dir="$bin_dir/AILogs"
if [ -L "$kept_dir" ] || { [ -e "$kept_dir" ] && [ ! -d "$kept_dir" ]; }; then
  echo "make run: $kept_dir is not a folder of its own" >&2
  exit 1
fi
mkdir -p -- "$kept_dir" || exit 1
# Turn 1's host and battle logs, which the README describes, are kept there too.
for log in HostLog BattleLog; do
  kept="$kept_dir/!$log turn 1.txt"
  rm -f -- "$kept"
  if [ -f "$logs/!$log.txt" ] && [ ! -L "$logs/!$log.txt" ]; then
    cp -- "$logs/!$log.txt" "$kept" || exit 1
  fi
done
for turn in 2 3 4; do
  ./qor host "$name/$name~ARD.trn"
  rc=$?
  if [ "$rc" -ne 0 ]; then
    echo "make run: turn $turn was not hosted (exit code $rc); see $bin_dir/$module/Logs/!Main log.txt" >&2
    exit "$rc"
  fi
  kept="$kept_dir/!AILog turn $turn.txt"
  rm -f -- "$kept"
  if [ -f "$logs/!AILog.txt" ] && [ ! -L "$logs/!AILog.txt" ]; then
    cp -- "$logs/!AILog.txt" "$kept" || exit 1
  fi
done
echo "make run: turns 1 to 4 hosted (the computer players of the last: $bin_dir/$module/Logs/!AILog.txt and Logs/AI; of each turn: $kept_dir/!AILog turn N.txt; turn 1's host and battle logs: $kept_dir/!HostLog turn 1.txt, !BattleLog turn 1.txt). The game folder $folder now holds:"
(cd "$folder" && ls -1 && echo "Backup1:" && ls -1 Backup1 | sed 's/^/  /')
exit 0
