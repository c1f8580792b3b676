#!/usr/bin/env bash
# Sets up what building and running Kestrin needs, builds it and starts it
# on a copy of the sample BASIC programs in demo-run/ of the checkout, so
# that demo/ itself stays clean.  Each run starts demo-run/ afresh with the
# samples alone; remove it with `rm -r demo-run` when done.  Arguments are
# handed to Kestrin (`./scripts/demo.sh demo /print`).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

"$root/scripts/setup.sh"
# A build of its own, without the tests, whose libraries need not be there:
# both programs, the batch form kestrin and the terminal form it hands a
# terminal over to (kestrin-terminal, beside it in a build directory).
build="$root/build-demo"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKESTRIN_TESTS=OFF -DKESTRIN_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target kestrin kestrin-terminal >/dev/null

demo="$root/demo-run"
rm -rf "$demo"
mkdir "$demo"
cp "$root"/demo/*.bas "$demo"/
cd "$demo"
status=0
"$build/kestrin" "$@" || status=$?
echo "Kestrin worked in $demo, which now holds:"
ls "$demo"
exit "$status"
