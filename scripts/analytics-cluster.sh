#!/usr/bin/env bash
# The studio's analytics when one server is not enough, on 127.0.0.1, everything in one folder
# (make analytics-cluster-up uses build/analytics-cluster; the tests use a temporary one):
# ZooKeeper, two shards of two ClickHouse replicas each (ReplicatedReplacingMergeTree tables
# kept in step through ZooKeeper, a Distributed table that sends each row to the shard its event
# id hashes to), and the front, with every replica as an upstream.
#   scripts/analytics-cluster.sh up [DIR] [PORT]   start whatever part is not running (a replica
#                                                  that died comes back and catches up); print
#                                                  the devices' and the studio's addresses
#   scripts/analytics-cluster.sh down [DIR]        stop it all
#   scripts/analytics-cluster.sh devices [DIR]     the devices' address (the game's --analytics-url)
#   scripts/analytics-cluster.sh queries [DIR]     the HTTP interface of a replica that answers
#   scripts/analytics-cluster.sh replicas [DIR]    one line a replica: its name and folder
# PORT is the front's on a folder's first start; the folder keeps its ports after that.
# KELVARRO_ANALYTICS_KEY sets the front's key, as for scripts/analytics.sh.
set -eu
source "$(dirname "$0")/analytics-servers.sh"
verb=${1:-}
dir=${2:-build/analytics-cluster}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
front=$dir/front
zk=$dir/zookeeper
# Shard s, replica r: folder s<s>r<r>.
replicas=(s1r1 s1r2 s2r1 s2r2)

devices() { echo "http://127.0.0.1:$(cat "$front/port")/v1/events"; }

queries() {
  local r
  for r in "${replicas[@]}"; do
    if pid_running "$dir/$r/server.pid" && curl -sf "http://127.0.0.1:$(cat "$dir/$r/http_port")/" >/dev/null; then
      echo "http://127.0.0.1:$(cat "$dir/$r/http_port")/"
      return 0
    fi
  done
  echo "no replica of the cluster in $dir answers: make analytics-cluster-up" >&2
  return 1
}

# What every replica is told of the others, of ZooKeeper and of itself.
replica_xml() {
  local name=$1 shard=${1:1:1} s r
  echo "  <interserver_http_port>$(cat "$dir/$name/interserver_port")</interserver_http_port>"
  echo "  <interserver_http_host>127.0.0.1</interserver_http_host>"
  echo "  <zookeeper><node><host>127.0.0.1</host><port>$(cat "$zk/port")</port></node>"
  echo "    <session_timeout_ms>10000</session_timeout_ms></zookeeper>"
  echo "  <macros><shard>$shard</shard><replica>$name</replica></macros>"
  echo "  <remote_servers><kelvarro>"
  for s in 1 2; do
    # The replicas of a shard copy each other: the Distributed table writes to one of them.
    echo "    <shard><internal_replication>true</internal_replication>"
    for r in 1 2; do
      echo "      <replica><host>127.0.0.1</host><port>$(cat "$dir/s${s}r$r/tcp_port")</port></replica>"
    done
    echo "    </shard>"
  done
  echo "  </kelvarro></remote_servers>"
}

case "$verb" in
  up)
    key=$(analytics_key)
    mkdir -p "$front" "$zk"
    [ -z "${3:-}" ] || [ -s "$front/port" ] || echo "$3" >"$front/port"
    # Every port first: each replica's configuration names all the others'.
    for r in "${replicas[@]}"; do
      mkdir -p "$dir/$r"
      kept_port "$dir/$r/http_port" >/dev/null
      kept_port "$dir/$r/tcp_port" >/dev/null
      kept_port "$dir/$r/interserver_port" >/dev/null
    done
    zookeeper_start "$zk"
    for r in "${replicas[@]}"; do
      pid_running "$dir/$r/server.pid" || clickhouse_config "$dir/$r" "$(replica_xml "$r")"
    done
    # All four start together; each is waited for in turn.
    starting=()
    for r in "${replicas[@]}"; do
      clickhouse_start "$dir/$r" &
      starting+=($!)
    done
    wait "${starting[@]}" || true  # a failure shows again below, with its folder
    http_ports=()
    for r in "${replicas[@]}"; do
      clickhouse_start "$dir/$r"
      clickhouse_schema "$(cat "$dir/$r/http_port")" "$analytics_root/docs/analytics/cluster.sql"
      http_ports+=("$(cat "$dir/$r/http_port")")
    done
    front_config "$front" "$key" "${http_ports[@]}"
    front_start "$front"
    echo "devices: $(devices)"
    echo "queries: $(queries)"
    ;;
  down)
    front_stop "$front"
    stopping=()
    for r in "${replicas[@]}"; do
      stop_pid "$dir/$r/server.pid" &
      stopping+=($!)
    done
    wait "${stopping[@]}"
    stop_pid "$zk/server.pid"
    ;;
  devices | url)
    pid_running "$front/server.pid" || { echo "no front runs in $dir: make analytics-cluster-up" >&2; exit 1; }
    devices
    ;;
  queries)
    queries
    ;;
  replicas)
    for r in "${replicas[@]}"; do echo "$r $dir/$r"; done
    ;;
  *)
    echo "usage: scripts/analytics-cluster.sh up|down|devices|queries|replicas [DIR] [PORT]" >&2
    exit 2
    ;;
esac
