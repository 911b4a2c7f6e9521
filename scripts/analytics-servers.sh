# shellcheck shell=bash
# The servers behind the game's analytics, as scripts/analytics.sh (one ClickHouse) and
# scripts/analytics-cluster.sh (ZooKeeper and a replicated cluster) start them: each in a folder
# of its own, on 127.0.0.1, on ports chosen once (free at the time) and kept in that folder so
# that a restart comes back where its peers expect it, and stopped by the process id it wrote.
# Debian's packages (scripts/deps.sh) provide the programs; none of their system services is used.
# Sourced, not run.

analytics_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# A port that no one listens on, taken below the range the system hands out to outgoing
# connections (a port picked from that range can be taken by a connection before the server
# that was to listen on it starts, as many connections come and go while tests run). Tests start
# servers side by side, each free port seen free by two of them until one listens: a ledger
# shared by every start on this machine (under a lock) keeps a port handed out in the last
# quarter of an hour from being handed out again.
free_port() {
  python3 - <<'PY'
import fcntl, os, random, socket, tempfile, time
low = int(open("/proc/sys/net/ipv4/ip_local_port_range").read().split()[0])
ledger = os.path.join(tempfile.gettempdir(), "kelvarro-ports-%d" % os.getuid())
with open(ledger, "a+") as f:
    fcntl.flock(f, fcntl.LOCK_EX)
    f.seek(0)
    now = time.time()
    recent = {}
    for line in f:
        parts = line.split()
        if len(parts) == 2 and parts[0].isdigit() and now - float(parts[1]) < 900:
            recent[int(parts[0])] = parts[1]
    for _ in range(1000):
        port = random.randrange(10000, max(low, 10001))
        if port in recent:
            continue
        s = socket.socket()
        try:
            s.bind(("127.0.0.1", port))
        except OSError:
            continue
        finally:
            s.close()
        recent[port] = "%.0f" % now
        f.seek(0)
        f.truncate()
        f.writelines("%d %s\n" % kv for kv in recent.items())
        print(port)
        break
    else:
        raise SystemExit("no free port below %d" % low)
PY
}

# The port kept in FILE, chosen now when there is none yet.
kept_port() {
  [ -s "$1" ] || free_port >"$1"
  cat "$1"
}

# PID is alive: a zombie (killed, and not yet reaped by whoever inherited it) is not.
alive() {
  local state
  state=$(sed 's/^.*) \(.\).*$/\1/' "/proc/$1/stat" 2>/dev/null) && [ "$state" != Z ]
}

# The process whose id is in FILE runs, and names FILE's folder on its command line (an id used
# again by another program is not ours).
pid_running() {
  local pid
  [ -f "$1" ] || return 1
  pid=$(cat "$1")
  [ -n "$pid" ] && alive "$pid" || return 1
  tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -qF "$(dirname "$1")/"
}

# Stops the process whose id is in FILE: politely, then for good after 30 s.
stop_pid() {
  local file=$1 pid
  if pid_running "$file"; then
    pid=$(cat "$file")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 120); do alive "$pid" || break; sleep 0.25; done
    kill -9 "$pid" 2>/dev/null || true
  fi
  rm -f "$file"
}

need() {
  command -v "$1" >/dev/null || {
    echo "$1 is missing: run make deps (scripts/deps.sh installs $2)" >&2
    exit 1
  }
}

# The key the front takes: the setting, else the default a plain build carries.
analytics_key() {
  local key=${KELVARRO_ANALYTICS_KEY:-}
  [ -n "$key" ] || key=$(sed -n 's/^set(KELVARRO_ANALYTICS_KEY "\([^"]*\)".*/\1/p' "$analytics_root/CMakeLists.txt")
  # The keys are written into the front's configuration: letters, digits, - and _ only, so that
  # no setting can change what the configuration says.
  local k
  for k in $key; do
    [[ $k =~ ^[A-Za-z0-9_-]{8,128}$ ]] || {
      echo "KELVARRO_ANALYTICS_KEY: each key is 8 to 128 letters, digits, - or _" >&2
      exit 1
    }
  done
  [ -n "$key" ] || { echo "no KELVARRO_ANALYTICS_KEY" >&2; exit 1; }
  echo "$key"
}

# --- ClickHouse ----------------------------------------------------------------------------

# Writes DIR/config.xml for a server on the ports kept in DIR; EXTRA (XML) is added inside.
clickhouse_config() {
  local dir=$1 extra=${2:-} http tcp
  http=$(kept_port "$dir/http_port")
  tcp=$(kept_port "$dir/tcp_port")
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
$extra
</yandex>
XML
}

# Starts the server of DIR when it is not running, and waits until it answers.
clickhouse_start() {
  local dir=$1 http
  need clickhouse-server clickhouse-server
  http=$(cat "$dir/http_port")
  if ! pid_running "$dir/server.pid"; then
    # A process id left behind means the server died (down removes it). A replicated table may
    # then hold a part it wrote but never committed in ZooKeeper, whose batch got no answer and
    # so went elsewhere; past a few such rows the server refuses to start. Told that it is
    # restoring, it sets them aside (detached) and fetches what its twin holds.
    [ ! -f "$dir/server.pid" ] || { mkdir -p "$dir/data/flags" && touch "$dir/data/flags/force_restore_data"; }
    clickhouse-server --config-file="$dir/config.xml" >>"$dir/log/stdout.log" 2>&1 &
    echo $! >"$dir/server.pid"
  fi
  for _ in $(seq 1 240); do
    curl -sf "http://127.0.0.1:$http/" >/dev/null 2>&1 && return 0
    pid_running "$dir/server.pid" || { echo "clickhouse-server stopped; see $dir/log/" >&2; exit 1; }
    sleep 0.25
  done
  echo "clickhouse-server does not answer on $http; see $dir/log/" >&2
  exit 1
}

# Runs the statements of a SQL file, one a request (the HTTP interface takes no scripts), on the
# server at HTTP port PORT; sed expressions after the file fill in its placeholders.
clickhouse_schema() {
  local port=$1 file=$2
  shift 2
  sed -e 's/--.*$//' "$@" "$file" | tr '\n' ' ' | tr ';' '\n' |
    while IFS= read -r statement; do
      [ -n "${statement// /}" ] || continue
      curl -sf --data-binary "$statement" "http://127.0.0.1:$port/" >/dev/null ||
        { echo "the schema was refused: $statement" >&2; exit 1; }
    done
}

# --- ZooKeeper -----------------------------------------------------------------------------

# Starts a standalone ZooKeeper in DIR when it is not running, and waits until it serves.
zookeeper_start() {
  local dir=$1 port
  need java default-jre-headless
  [ -f /usr/share/java/zookeeper.jar ] || { echo "ZooKeeper is missing: run make deps" >&2; exit 1; }
  port=$(kept_port "$dir/port")
  mkdir -p "$dir/data" "$dir/log"
  if ! pid_running "$dir/server.pid"; then
    cat >"$dir/zoo.cfg" <<CFG
tickTime=2000
dataDir=$dir/data
clientPort=$port
clientPortAddress=127.0.0.1
maxClientCnxns=200
admin.enableServer=false
4lw.commands.whitelist=ruok
autopurge.purgeInterval=1
CFG
    # Debian's zookeeper.jar names its libraries in its manifest; slf4j-simple logs to stderr.
    java -Xmx256m -Dorg.slf4j.simpleLogger.defaultLogLevel=warn -Dzookeeper.jmx.log4j.disable=true \
      -cp /usr/share/java/zookeeper.jar:/usr/share/java/slf4j-simple.jar \
      org.apache.zookeeper.server.ZooKeeperServerMain "$dir/zoo.cfg" >>"$dir/log/server.log" 2>&1 &
    echo $! >"$dir/server.pid"
  fi
  for _ in $(seq 1 240); do
    [ "$(zookeeper_ask "$port" ruok)" = imok ] && return 0
    pid_running "$dir/server.pid" || { echo "ZooKeeper stopped; see $dir/log/" >&2; exit 1; }
    sleep 0.25
  done
  echo "ZooKeeper does not answer on $port; see $dir/log/" >&2
  exit 1
}

zookeeper_ask() {
  timeout 2 bash -c 'exec 3<>/dev/tcp/127.0.0.1/$0 && printf %s "$1" >&3 && cat <&3' "$1" "$2" 2>/dev/null || true
}

# --- the front (nginx) ---------------------------------------------------------------------

# Writes DIR/nginx.conf: the devices' one address, POST /v1/events, passed to the HTTP ports
# given (ClickHouse servers that all take the same insert) with the insert statement added.
front_config() {
  local dir=$1 keys=$2 port upstreams="" p pattern
  shift 2
  port=$(kept_port "$dir/port")
  mkdir -p "$dir/log" "$dir/tmp"
  for p in "$@"; do upstreams+="    server 127.0.0.1:$p max_fails=1 fail_timeout=5s;"$'\n'; done
  pattern=$(echo "$keys" | tr -s ' ' '|')
  # The key is in the file: only its owner reads it.
  (
    umask 077
    cat >"$dir/nginx.conf" <<NGINX
# The studio's analytics front: the only address devices are given. It takes the rows of
# POST /v1/events, adds the insert statement itself and passes them to ClickHouse, which
# listens on 127.0.0.1 only; every other request is refused here and reaches nothing.
worker_processes 2;
pid $dir/nginx.pid;
error_log $dir/log/error.log warn;
events { worker_connections 1024; }

http {
    # What a request did, never its headers (the key is one).
    log_format front '\$time_iso8601 \$request_method \$uri\$is_args \$status '
                     '\$request_length \$request_time \$upstream_addr \$upstream_status';
    access_log $dir/log/access.log front;
    server_tokens off;
    client_body_temp_path $dir/tmp/body;
    proxy_temp_path $dir/tmp/proxy;
    fastcgi_temp_path $dir/tmp/fastcgi;
    uwsgi_temp_path $dir/tmp/uwsgi;
    scgi_temp_path $dir/tmp/scgi;

    upstream clickhouse {
$upstreams        keepalive 32;
    }

    # The game's keys (several while older builds are still played); compared case by case.
    map \$http_x_kelvarro_key \$kelvarro_key_ok {
        default 0;
        "~^($pattern)\$" 1;
    }
    map \$status \$kelvarro_allow {
        405 "POST, OPTIONS";
        default "";
    }

    server {
        listen 127.0.0.1:$port;
        # A batch is at most 512 KiB; twice that is refused (413) before it is read.
        client_max_body_size 1m;
        client_body_buffer_size 1m;

        # The page (another origin) may read every answer, errors included.
        add_header Access-Control-Allow-Origin * always;
        add_header Access-Control-Allow-Methods "POST, OPTIONS" always;
        add_header Access-Control-Allow-Headers "Content-Type, X-Kelvarro-Key" always;
        add_header Access-Control-Max-Age 86400 always;
        add_header Allow \$kelvarro_allow always;

        location = /v1/events {
            # The address exactly as given: no query string, however empty or encoded.
            if (\$request_uri != "/v1/events") { return 404; }
            if (\$request_method = OPTIONS) { return 204; }
            if (\$request_method != POST) { return 405; }
            if (\$kelvarro_key_ok = 0) { return 401; }

            # Nothing of the device's request but its body reaches ClickHouse: no header
            # (ClickHouse reads its user, password and settings from some) and no query.
            proxy_pass_request_headers off;
            proxy_set_header Host \$proxy_host;
            proxy_set_header Connection "";
            proxy_http_version 1.1;
            proxy_pass http://clickhouse/?query=INSERT%20INTO%20kelvarro.events%20FORMAT%20JSONEachRow;
            # A server that is down is skipped at once (and left alone for 5 s); a batch whose
            # server failed before answering goes to the next one: rows sent twice merge in
            # the table, as every retry does.
            proxy_connect_timeout 1s;
            proxy_read_timeout 30s;
            proxy_next_upstream error timeout http_502 http_503 http_504 non_idempotent;
            proxy_next_upstream_tries 0;
        }
        location / { return 404; }
    }
}
NGINX
  )
}

front_start() {
  local dir=$1 port
  need nginx nginx-light
  port=$(cat "$dir/port")
  if ! pid_running "$dir/server.pid"; then
    rm -f "$dir/nginx.pid"
    # In the foreground of its own process: its id is the one kept, and nothing of it outlives
    # a stop. -e: the error log of the start itself stays in the folder too.
    nginx -p "$dir/" -c "$dir/nginx.conf" -e "$dir/log/error.log" -g 'daemon off;' \
      >>"$dir/log/stdout.log" 2>&1 &
    echo $! >"$dir/server.pid"
  else
    # Running: the configuration (new ports or keys) is read again without a lost request.
    kill -HUP "$(cat "$dir/server.pid")"
  fi
  for _ in $(seq 1 120); do
    [ "$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$port/")" = 404 ] && return 0
    pid_running "$dir/server.pid" || { echo "nginx stopped; see $dir/log/" >&2; exit 1; }
    sleep 0.25
  done
  echo "nginx does not answer on $port; see $dir/log/" >&2
  exit 1
}

front_stop() {
  stop_pid "$1/server.pid"
}
