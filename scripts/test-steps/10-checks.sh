#!/usr/bin/env bash
# Checks of the source tree itself: shellcheck passes on every shell script
# (the *.sh files and every file whose first line names sh or bash), and
# shell/messages.cpp is exactly what scripts/generate-messages writes.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"

scripts=()
while IFS= read -r -d '' file; do
  case $file in
    *.sh) scripts+=("$file") ;;
    *) head -n 1 "$file" | grep -qE '^#!.*[/ ](ba)?sh$' && scripts+=("$file") ;;
  esac
done < <(find . \( -path ./build -o -path ./.git \) -prune -o -type f -print0 | sort -z)
[ "${#scripts[@]}" -gt 0 ] || { echo "no shell scripts found" >&2; exit 1; }
shellcheck --external-sources "${scripts[@]}"
echo "shellcheck: ${#scripts[@]} scripts clean"

python3 scripts/generate-messages --check
echo "shell/messages.cpp matches scripts/generate-messages"

# The layers: platform/ includes nothing of nntp/, view/ or shell/; nntp/
# nothing of view/ or shell/, so that the bytes it hands on never depend on
# rendering; view/ nothing of nntp/ or shell/ (each library links only the
# layers below it).
layer_breaks=$(grep -nE '#include "([^"]*/)?(nntp|view|shell)/' -r platform || true
  grep -nE '#include "([^"]*/)?(view|shell)/' -r nntp || true
  grep -nE '#include "([^"]*/)?(nntp|shell)/' -r view || true)
if [ -n "$layer_breaks" ]; then
  echo "includes across the layers:" >&2
  echo "$layer_breaks" >&2
  exit 1
fi
echo "layers: platform/, nntp/ and view/ include nothing of the layers above them"
