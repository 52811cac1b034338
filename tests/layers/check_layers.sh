#!/usr/bin/env bash
# Keeps the folders of src/ a strict stack: every "folder/file.h" include of a file in
# src/<folder>/ must name its own folder or one below it in src/layers.txt. Also fails
# on a folder of src/ that the list lacks and on an include of an unknown folder.
# Prints every offending line; usage: check_layers.sh SOURCE_DIR
set -euo pipefail
source_dir=${1:-$(dirname "$0")/../..}
layers_file=$source_dir/src/layers.txt
declare -A floor
index=0
while read -r name; do
  [[ -z $name || $name == \#* ]] && continue
  floor[$name]=$index
  index=$((index + 1))
done <"$layers_file"

status=0
for dir in "$source_dir"/src/*/; do
  folder=$(basename "$dir")
  if [[ -z ${floor[$folder]+set} ]]; then
    echo "src/$folder/ is not listed in src/layers.txt"
    status=1
  fi
done

while IFS= read -r hit; do
  file=${hit%%:*}
  rest=${hit#*:}
  line=${rest%%:*}
  text=${rest#*:}
  relative=${file#"$source_dir"/src/}
  own=${relative%%/*}
  included=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)".*/\1/' <<<"$text")
  [[ $included != */* ]] && continue
  target=${included%%/*}
  if [[ -z ${floor[$target]+set} ]]; then
    echo "src/$relative:$line includes \"$included\" from a folder not in src/layers.txt"
    status=1
  elif [[ -n ${floor[$own]+set} ]] && ((floor[$target] > floor[$own])); then
    echo "src/$relative:$line: $own includes \"$included\" from $target, a floor above it"
    status=1
  fi
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$source_dir"/src --include='*.h' --include='*.cpp' || true)

if ((status == 0)); then
  echo "every include of src/ reaches its own floor or one below ($index floors)"
fi
exit $status
