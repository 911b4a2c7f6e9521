#!/usr/bin/env bash
# Installs the Debian packages the game builds against, when any is missing.
set -eu
PACKAGES=(
  cmake make g++ pkg-config
  libsdl2-dev libgles-dev libsdl2-ttf-dev fonts-dejavu-core libstb-dev
  libbullet-dev libopenal-dev libssl-dev nlohmann-json3-dev libcli11-dev
  libgtest-dev libgmock-dev libbenchmark-dev libvorbis-dev
  libcurl4-openssl-dev clickhouse-server clickhouse-client curl python3
  graphviz  # dot, for the picture of the build's layers (make layers)
  # The second compiler (make test-clang, make test-tsan), its sanitizers' runtime and linker,
  # and the style checks (make lint).
  clang libclang-rt-14-dev lld clang-format clang-tidy
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "missing packages; run: sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q >/dev/null
apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
