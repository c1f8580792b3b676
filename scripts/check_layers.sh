#!/usr/bin/env bash
# Checks that the folders of src/ stack: a file may include only headers
# of its own folder and of the folders below it, as the table says:
#   basic     (nothing)
#   console   basic
#   files     basic
#   terminal  basic console
#   sound     basic console
#   program   basic console files
#   extract   basic console files program
#   app       basic console files program extract
# The console and the files stand side by side: neither includes the
# other (what the files need of the program's end is basic's
# ProgramHooks).  The terminal and the sound card are devices behind the
# console's interfaces: only main.cpp, above them all, chooses them and
# may include them (it may include any folder).  And only they reach the
# libraries that drive the devices: ncurses' headers only in terminal/,
# ALSA's only in sound/.  Prints every include against the layers, and
# every directory call made outside the disk, and fails when there is one.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
declare -A below=(
  [basic]=""
  [console]="basic"
  [files]="basic"
  [terminal]="basic console"
  [sound]="basic console"
  [program]="basic console files"
  [extract]="basic console files program"
  [app]="basic console files program extract"
)
order=(basic console files terminal sound program extract app)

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
# The device libraries' headers: ncurses' (curses.h, ncurses.h, term.h,
# ncursesw/..., and the rest of its family) in terminal/ alone, ALSA's in
# sound/ alone.
device_headers='^[[:space:]]*#[[:space:]]*include[[:space:]]*<(n?cursesw?\.h|ncursesw?/|term\.h|termcap\.h|panel\.h|menu\.h|form\.h|alsa/)'
while IFS= read -r hit; do
  file="${hit%%:*}"
  header="$(sed -E 's/.*<([^>]*)>.*/\1/' <<<"${hit#*:}")"
  case "$header" in
    alsa/*) home=sound ;;
    *) home=terminal ;;
  esac
  folder="${file#"$root"/src/}"
  folder="${folder%%/*}"
  if [[ "$folder" != "$home" ]]; then
    echo "${file#"$root"/}: includes <$header>, which only $home/ may"
    broken=1
  fi
done < <(grep -rEH --include='*.h' --include='*.cpp' "$device_headers" "$root/src")
# A folder of src/ that the table does not know is a folder no one checks.
for dir in "$root"/src/*/; do
  name="$(basename "$dir")"
  if [[ ! -v below[$name] ]]; then
    echo "src/$name/: a folder the layers do not name"
    broken=1
  fi
done
# Directories are opened, read and made through the disk alone
# (files/disk.h), so that tests can stand in for it and fail any call.
while IFS= read -r hit; do
  echo "${hit#"$root"/}: a directory call outside the disk (files/disk.cpp)"
  broken=1
done < <(grep -rnP '\b(opendir|fdopendir|readdir|readdir_r|scandir|mkdir|mkdirat|getdents64)\s*\(|std::filesystem::(?!path\b)' \
           "$root"/src --include='*.h' --include='*.cpp' | grep -v "^$root/src/files/disk.cpp:")
(( broken == 0 )) &&
  echo "the folders stack: ${order[*]} (console and files side by side, terminal and sound beside" \
    "each other and below main.cpp alone; ncurses only in terminal/, ALSA only in sound/)"
exit "$broken"
