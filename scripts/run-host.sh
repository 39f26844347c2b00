#!/usr/bin/env bash
# Runs the hosting pass of `make run`: qor host <saved game> in the program's folder.
# The sample game ships (data/MXB/Saves/MXB_Sample.hst) but the pass cannot load a saved game
# until the host driver exists, so it ends with exit code 3 ("Loading a saved game is not
# available yet"); without the file it ends with 2 ("Saved Game does not exists...  Exiting.").
# Those two outcomes are expected and reported as such; every other non-zero exit code fails
# the run.
set -u
bin_dir=$1
game=$2
no_saved_game=2
game_not_loaded=3
cd "$bin_dir" || exit 1
./qor host "$game"
rc=$?
if [ "$rc" -eq "$no_saved_game" ]; then
  echo "make run: no saved game to host (exit code $rc)."
  exit 0
fi
if [ "$rc" -eq "$game_not_loaded" ]; then
  echo "make run: the saved game cannot be hosted yet (exit code $rc), as expected until the host driver exists."
  exit 0
fi
exit "$rc"
