#!/usr/bin/env bash
# Runs the hosting pass of `make run`: qor host <saved game> in the program's folder.
# No sample saved game ships yet, so the pass ends with exit code 2 ("Saved Game does not
# exists...  Exiting."): that one outcome is expected and reported as such; every other
# non-zero exit code fails the run.
set -u
bin_dir=$1
game=$2
no_saved_game=2
cd "$bin_dir" || exit 1
./qor host "$game"
rc=$?
if [ "$rc" -eq "$no_saved_game" ]; then
  echo "make run: no saved game to host yet (exit code $rc), as expected until a sample game ships."
  exit 0
fi
exit "$rc"
