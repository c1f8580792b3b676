#!/usr/bin/env bash
# Runs a test program as an unprivileged user: the whole unit test program
# runs so again (ctest's UnprivilegedUnitTests), so that the tests that
# root would pass by right (writing into a read-only file or directory),
# which skip for root, run too, and every other test holds for a user.
#
#   unprivileged.sh PROGRAM [ARGUMENTS...]
#
# As root: the program is copied into a fresh scratch directory that the
# user "nobody" may use (the checkout may lie where nobody can reach),
# and run there as nobody, with TMPDIR in it.  As any other user the
# tests ran unskipped in the ordinary run already: nothing to do, and the
# exit status 77 tells ctest so (the line below "...: Skipped" is the
# reason scripts/test.sh gives).
set -uo pipefail
program="$1"; shift
if [[ "$(id -u)" != 0 ]]; then
  echo "unprivileged.sh: Skipped"
  echo "not run as root: the tests ran unprivileged already"
  exit 77
fi
user=nobody
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
cp "$program" "$scratch/"
mkdir "$scratch/tmp"
chown "$user" "$scratch/tmp"
cd "$scratch" || exit 1
TMPDIR="$scratch/tmp" setpriv --reuid="$(id -u "$user")" --regid="$(id -g "$user")" --clear-groups \
  --inh-caps=-all "./$(basename "$program")" "$@"
