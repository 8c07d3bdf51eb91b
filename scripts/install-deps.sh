#!/usr/bin/env bash
# Installs the Debian packages a task needs, only those that are missing.
#   scripts/install-deps.sh demo   packages listed in scripts/deps/demo-*.txt
#   scripts/install-deps.sh test   the demo packages plus scripts/deps/test-*.txt
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
what=${1:-test}
lists=("$here"/deps/demo-*.txt)
[ "$what" = test ] && lists+=("$here"/deps/test-*.txt)

wanted=$(cat "${lists[@]}" 2>/dev/null | sed 's/#.*//' | tr -s ' \t' '\n' | sed '/^$/d' | sort -u)
missing=()
for p in $wanted; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
