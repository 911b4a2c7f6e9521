#!/usr/bin/env bash
# A private ClickHouse server for the game's analytics, on 127.0.0.1, with everything it keeps in
# one folder (the tests use a temporary one; make analytics-up uses build/analytics).
#   scripts/analytics.sh up [DIR] [HTTP_PORT]   start (if not running), create the schema, print the --analytics-url
#   scripts/analytics.sh down [DIR]             stop it
#   scripts/analytics.sh url [DIR]              print the --analytics-url of a running server
# Debian's clickhouse-server (scripts/deps.sh installs it) is not started by its package; this
# runs it as the calling user with a config file of its own.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
verb=${1:-}
dir=${2:-build/analytics}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

url_of() {
  local port
  port=$(cat "$dir/http_port")
  # add_http_cors_header lets a page (the browser build) read the answer.
  echo "http://127.0.0.1:$port/?add_http_cors_header=1&query=INSERT%20INTO%20kelvarro.events%20FORMAT%20JSONEachRow"
}

running() {
  [ -f "$dir/server.pid" ] && kill -0 "$(cat "$dir/server.pid")" 2>/dev/null
}

case "$verb" in
  up)
    if ! command -v clickhouse-server >/dev/null; then
      echo "clickhouse-server is missing: run make deps (scripts/deps.sh installs it)" >&2
      exit 1
    fi
    if ! running; then
      http=${3:-$(free_port)}
      tcp=$(free_port)
      echo "$http" >"$dir/http_port"
      mkdir -p "$dir/data" "$dir/tmp" "$dir/log"
      cat >"$dir/config.xml" <<XML
<?xml version="1.0"?>
<yandex>
  <logger><level>warning</level><log>$dir/log/server.log</log><errorlog>$dir/log/error.log</errorlog></logger>
  <http_port>$http</http_port>
  <tcp_port>$tcp</tcp_port>
  <listen_host>127.0.0.1</listen_host>
  <path>$dir/data/</path>
  <tmp_path>$dir/tmp/</tmp_path>
  <users_config>/etc/clickhouse-server/users.xml</users_config>
  <default_profile>default</default_profile>
  <default_database>default</default_database>
  <mark_cache_size>268435456</mark_cache_size>
</yandex>
XML
      clickhouse-server --config-file="$dir/config.xml" >"$dir/log/stdout.log" 2>&1 &
      echo $! >"$dir/server.pid"
      for _ in $(seq 1 240); do
        curl -sf "http://127.0.0.1:$http/" >/dev/null 2>&1 && break
        running || { echo "clickhouse-server stopped; see $dir/log/" >&2; exit 1; }
        sleep 0.25
      done
      curl -sf "http://127.0.0.1:$http/" >/dev/null || { echo "clickhouse-server does not answer on $http" >&2; exit 1; }
    fi
    http=$(cat "$dir/http_port")
    # One statement a request: the HTTP interface takes no scripts.
    sed -e 's/--.*$//' "$here/docs/analytics/schema.sql" | tr '\n' ' ' | tr ';' '\n' |
      while IFS= read -r statement; do
        [ -n "${statement// /}" ] || continue
        curl -sf --data-binary "$statement" "http://127.0.0.1:$http/" >/dev/null ||
          { echo "the schema was refused: $statement" >&2; exit 1; }
      done
    url_of
    ;;
  down)
    if running; then
      pid=$(cat "$dir/server.pid")
      kill "$pid"
      for _ in $(seq 1 120); do kill -0 "$pid" 2>/dev/null || break; sleep 0.25; done
      kill -9 "$pid" 2>/dev/null || true
    fi
    rm -f "$dir/server.pid"
    ;;
  url)
    running || { echo "no analytics server runs in $dir: make analytics-up" >&2; exit 1; }
    url_of
    ;;
  *)
    echo "usage: scripts/analytics.sh up|down|url [DIR] [HTTP_PORT]" >&2
    exit 2
    ;;
esac
