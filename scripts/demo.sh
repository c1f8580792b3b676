#!/usr/bin/env bash
# Sets everything up and starts Kestrin in a scratch copy of the sample
# BASIC programs, so the checkout itself stays clean.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target kestrin >/dev/null

demo="$(mktemp -d "${TMPDIR:-/tmp}/kestrin-demo.XXXXXX")"
cp "$root"/demo/*.bas "$demo"/
echo "Demo directory: $demo"
cd "$demo"
status=0
"$root/build/kestrin" "$@" || status=$?
echo
echo "The demo directory now holds:"
ls "$demo"
exit "$status"
