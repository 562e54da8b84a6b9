#!/usr/bin/env bash
# Builds the program and starts it on the bundled sign library.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"
bash scripts/deps.sh
cmake --preset release -DLOTSMAR_BUILD_TESTS=OFF >/dev/null
cmake --build --preset release --target lotsmar
cd "$top/library"
exec "$top/build/release/app/lotsmar"
