#!/usr/bin/env bash
# Fails when a source folder includes a folder above it, or when core code includes Qt.
# The layers, bottom to top (a folder may include itself and the folders it lists):
#   support, scripting/engine, drawing, format, objects, scripting, signing, document,
#   print, viewer, cli.
# Usage: check-layers.sh [SRC_DIR]   (default: the src folder next to this script)
set -u
src="${1:-$(cd "$(dirname "$0")/.." && pwd)/src}"

declare -A allowed=(
  [support]="support"
  [scripting/engine]="scripting/engine support"
  [drawing]="drawing support"
  [format]="format support"
  [objects]="objects format drawing support"
  [scripting]="scripting scripting/engine objects format drawing support"
  [signing]="signing format support"
  [document]="document scripting scripting/engine signing objects format drawing support"
  [print]="print document scripting scripting/engine signing objects format drawing support"
  [viewer]="viewer print document scripting scripting/engine signing objects format drawing support"
  [cli]="cli print document scripting scripting/engine signing objects format drawing support"
)
# Folders whose code may include Qt headers.
qt_folders=" drawing print viewer cli "

status=0
shopt -s nullglob
for folder in "${!allowed[@]}"; do
  dir="$src/$folder"
  [ -d "$dir" ] || continue
  # Only the folder's own files: scripting/engine is checked as a folder of its own.
  for file in "$dir"/*.h "$dir"/*.cpp; do
    while IFS= read -r line; do
      number="${line%%:*}"
      text="${line#*:}"
      if [[ "$text" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
        target="${BASH_REMATCH[1]}"
        target_folder="${target%/*}"
        [ "$target_folder" = "$target" ] && continue  # a file of the same folder
        ok=0
        for a in ${allowed[$folder]}; do
          [ "$target_folder" = "$a" ] && ok=1
        done
        if [ $ok -eq 0 ]; then
          echo "${file#$src/}:$number: $folder may not include \"$target\" (a folder above it or beside it)"
          status=1
        fi
      elif [[ "$text" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<Q ]]; then
        if [[ "$qt_folders" != *" $folder "* ]]; then
          echo "${file#$src/}:$number: $folder is core code and may not include Qt (${text})"
          status=1
        fi
      fi
    done < <(grep -n '#[[:space:]]*include' "$file")
  done
done

# A folder nobody placed in the table would escape the check.
for dir in "$src"/*/ "$src"/scripting/*/; do
  folder="${dir%/}"
  folder="${folder#$src/}"
  if [ -z "${allowed[$folder]+x}" ]; then
    echo "src/$folder: folder missing from the layer table of $(basename "$0")"
    status=1
  fi
done

[ $status -eq 0 ] && echo "layers: every include points down"
exit $status
