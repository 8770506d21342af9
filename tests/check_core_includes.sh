#!/usr/bin/env bash
# Fails when a file of the core includes what the core may not: a Qt header
# of any module but Qt Core, or a header of the project that lies in a folder
# of the application. The core's folders are given; a folder holds the files
# directly in it, not those of its sub-folders.
#
#   tests/check_core_includes.sh SOURCE_DIR QTCORE_INCLUDE_DIR FOLDER...
set -euo pipefail
source_dir=${1:?usage: check_core_includes.sh SOURCE_DIR QTCORE_INCLUDE_DIR FOLDER...}
qtcore=${2:?usage: check_core_includes.sh SOURCE_DIR QTCORE_INCLUDE_DIR FOLDER...}
shift 2
core_folders=("$@")

is_core_folder() {
  local folder
  for folder in "${core_folders[@]}"; do [ "$folder" = "$1" ] && return 0; done
  return 1
}

found=0
for folder in "${core_folders[@]}"; do
  for file in "$source_dir/$folder"/*.h "$source_dir/$folder"/*.cpp; do
    [ -f "$file" ] || continue
    while IFS= read -r line; do
      number=${line%%:*}
      directive=${line#*:}
      where="src/$folder/${file##*/}:$number"
      if [[ $directive =~ \<(Qt[A-Za-z]*)/[^\>]+\> ]]; then
        # <QtCore/qstring.h>, <QtWidgets/QWidget>: the module is named.
        if [ "${BASH_REMATCH[1]}" != QtCore ]; then
          echo "$where: the core includes ${BASH_REMATCH[0]}, a header of ${BASH_REMATCH[1]}"
          found=1
        fi
      elif [[ $directive =~ \<(Q[A-Za-z0-9_]*)\> ]]; then
        # <QWidget>: a Qt class header, which must be one of Qt Core's.
        if [ ! -e "$qtcore/${BASH_REMATCH[1]}" ]; then
          echo "$where: the core includes ${BASH_REMATCH[0]}, which is no header of Qt Core"
          found=1
        fi
      elif [[ $directive =~ \"([^\"]+)\" ]]; then
        included=${BASH_REMATCH[1]}
        included_folder=$(dirname "$included")
        if [ -e "$source_dir/$included" ] && ! is_core_folder "$included_folder"; then
          echo "$where: the core includes \"$included\", a header of the application"
          found=1
        fi
      fi
    done < <(grep -n -E '^[[:space:]]*#[[:space:]]*include' "$file" || true)
  done
done

if ((found)); then
  echo "The core links Qt Core alone: what it uses of the window belongs in the application."
  exit 1
fi
echo "The core's ${#core_folders[@]} folders include nothing of the widgets."
