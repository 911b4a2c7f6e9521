#!/usr/bin/env bash
# A private analytics server for the game on 127.0.0.1, everything it keeps in one folder (the
# tests use a temporary one; make analytics-up uses build/analytics): ClickHouse, and in front of
# it nginx, the only address devices are given (scripts/analytics-servers.sh writes both configs).
#   scripts/analytics.sh up [DIR] [PORT]   start what is not running, create the table, print
#                                          the devices' and the studio's addresses
#   scripts/analytics.sh down [DIR]        stop both
#   scripts/analytics.sh devices [DIR]     the devices' address (the game's --analytics-url)
#   scripts/analytics.sh queries [DIR]     ClickHouse's own HTTP interface, for the studio's queries
# PORT is the front's on a folder's first start; the folder keeps its ports after that.
# KELVARRO_ANALYTICS_KEY sets the key the front takes (the default is the one a plain build
# carries); several, separated by spaces, while older builds are still played.
set -eu
source "$(dirname "$0")/analytics-servers.sh"
verb=${1:-}
dir=${2:-build/analytics}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
front=$dir/front

devices() { echo "http://127.0.0.1:$(cat "$front/port")/v1/events"; }
queries() { echo "http://127.0.0.1:$(cat "$dir/http_port")/"; }

running() {
  pid_running "$dir/server.pid" && pid_running "$front/server.pid"
}

case "$verb" in
  up)
    key=$(analytics_key)
    mkdir -p "$front"
    [ -z "${3:-}" ] || [ -s "$front/port" ] || echo "$3" >"$front/port"
    pid_running "$dir/server.pid" || clickhouse_config "$dir"
    clickhouse_start "$dir"
    clickhouse_schema "$(cat "$dir/http_port")" "$analytics_root/docs/analytics/schema.sql"
    front_config "$front" "$key" "$(cat "$dir/http_port")"
    front_start "$front"
    echo "devices: $(devices)"
    echo "queries: $(queries)"
    ;;
  down)
    front_stop "$front"
    stop_pid "$dir/server.pid"
    ;;
  devices | url)
    running || { echo "no analytics server runs in $dir: make analytics-up" >&2; exit 1; }
    devices
    ;;
  queries)
    running || { echo "no analytics server runs in $dir: make analytics-up" >&2; exit 1; }
    queries
    ;;
  *)
    echo "usage: scripts/analytics.sh up|down|devices|queries [DIR] [PORT]" >&2
    exit 2
    ;;
esac
