#!/usr/bin/env bash
# Writes the map of the shipped sample world (terrain and doodad definitions, doodad images,
# region files, Map.ini) into data/MXB with the world generator of bench/gen. Rerunnable:
# the same generator gives the same files, and the database tests write the world again and
# compare it with the shipped files. The areas, trade areas, factions and orders of battle are
# written by hand and name regions by UID: keep them in step when the layout changes.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${BUILD:-$ROOT/build/worldgen}"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQOR_TESTS=OFF -DQOR_BENCH=ON >/dev/null
cmake --build "$BUILD" --target bench_maploading >/dev/null
"$BUILD/bin/bench_maploading" --write-sample "$ROOT/data/MXB"
echo "sample world written to $ROOT/data/MXB"
