#!/usr/bin/env bash
# Installs what is missing, builds the show and starts it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh run
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DINVITATION_TESTS=OFF >/dev/null
cmake --build build --target invitation -j"$(nproc)"
exec build/invitation "$@"
