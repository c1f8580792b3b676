#!/usr/bin/env bash
# Checks that the folders of src/ stack: a file may include only headers
# of its own folder and of the folders below it,
#   basic < console < files < program < extract < app
# (main.cpp, above them all, may include any).  Prints every include
# against the layers and fails when there is one.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
layers=(basic console files program extract app)

level() {  # level FOLDER: its place in the stack, or nothing
  local i
  for i in "${!layers[@]}"; do
    [[ "${layers[$i]}" == "$1" ]] && { echo "$i"; return; }
  done
}

broken=0
for folder in "${layers[@]}"; do
  own="$(level "$folder")"
  for file in "$root"/src/"$folder"/*.h "$root"/src/"$folder"/*.cpp; do
    [[ -e "$file" ]] || continue
    while IFS= read -r line; do
      included="${line#*\"}"
      included="${included%%/*}"
      theirs="$(level "$included")"
      [[ -n "$theirs" ]] || continue
      if (( theirs > own )); then
        echo "${file#"$root"/}: includes $included/, a folder above $folder/"
        broken=1
      fi
    done < <(grep -E '^#include "[a-z_]+/' "$file")
  done
done
(( broken == 0 )) && echo "the folders stack: ${layers[*]}"
exit "$broken"
