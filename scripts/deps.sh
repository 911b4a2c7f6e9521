#!/usr/bin/env bash
# Installs the Debian packages the game builds against, when any is missing.
set -eu
PACKAGES=(
  cmake make g++ pkg-config
  libsdl2-dev libgles-dev libsdl2-ttf-dev fonts-dejavu-core libstb-dev
  libbullet-dev libopenal-dev libssl-dev nlohmann-json3-dev libcli11-dev
  libgtest-dev libgmock-dev libbenchmark-dev libvorbis-dev
  libcurl4-openssl-dev clickhouse-server clickhouse-client curl python3
  # The analytics front and the replicated cluster (make analytics-up, analytics-cluster-up):
  # nginx, ZooKeeper (Java) and libslf4j-java's simple logger for it. Both started by the
  # scripts in folders of their own, never as the system's services.
  nginx-light zookeeper libslf4j-java
  graphviz  # dot, for the picture of the build's layers (make layers)
  faketime strace  # the analytics tests: a week of players' clocks; descriptors moved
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
# A package's service is not started on installing it (nginx would take port 80): where no
# policy says so already, one does for the length of the install.
policy=/usr/sbin/policy-rc.d
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\nexit 101\n' >"$policy"
  chmod 755 "$policy"
  trap 'rm -f "$policy"' EXIT
fi
apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
