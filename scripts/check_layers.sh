#!/usr/bin/env bash
# Checks that the folders of src/ stack: a file may include only headers
# of its own folder and of the folders below it, as the table says:
#   basic    (nothing)
#   console  basic
#   files    basic
#   program  basic console files
#   extract  basic console files program
#   app      basic console files program extract
# The console and the files stand side by side: neither includes the
# other (what the files need of the program's end is basic's
# ProgramHooks).  main.cpp, above them all, may include any.  Prints
# every include against the layers and fails when there is one.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
declare -A below=(
  [basic]=""
  [console]="basic"
  [files]="basic"
  [program]="basic console files"
  [extract]="basic console files program"
  [app]="basic console files program extract"
)
order=(basic console files program extract app)

broken=0
for folder in "${order[@]}"; do
  for file in "$root"/src/"$folder"/*.h "$root"/src/"$folder"/*.cpp; do
    [[ -e "$file" ]] || continue
    while IFS= read -r line; do
      included="${line#*\"}"
      included="${included%%/*}"
      [[ -v below[$included] ]] || continue
      [[ "$included" == "$folder" ]] && continue
      if [[ " ${below[$folder]} " != *" $included "* ]]; then
        echo "${file#"$root"/}: includes $included/, a folder not below $folder/"
        broken=1
      fi
    done < <(grep -E '^#include "[a-z_]+/' "$file")
  done
done
# A folder of src/ that the table does not know is a folder no one checks.
for dir in "$root"/src/*/; do
  name="$(basename "$dir")"
  if [[ ! -v below[$name] ]]; then
    echo "src/$name/: a folder the layers do not name"
    broken=1
  fi
done
(( broken == 0 )) && echo "the folders stack: ${order[*]} (console and files side by side)"
exit "$broken"
