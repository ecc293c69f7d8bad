#!/usr/bin/env bash
# Throwaway PostgreSQL cluster for tests and benchmarks.
#   pgcluster.sh start <dir>   initdb in <dir>/data, start on a free loopback port with
#                              password (scram) logins; writes <dir>/port and <dir>/superuser.pw
#   pgcluster.sh stop <dir>    stop the cluster and remove <dir>
#   pgcluster.sh down <dir>    stop the server (fast shutdown), keeping the cluster
#   pgcluster.sh up <dir>      start a server stopped by "down" again, on the same port
# As root, the server runs as the "postgres" user (PostgreSQL refuses to run as root).
set -euo pipefail

cmd=${1:-}
dir=${2:-}
if [[ -z "$cmd" || -z "$dir" ]]; then
  echo "usage: $0 start|stop|down|up <dir>" >&2
  exit 2
fi

bindir=${PG_BINDIR:-}
if [[ -z "$bindir" ]]; then
  if command -v pg_config >/dev/null 2>&1 && [[ -x "$(pg_config --bindir)/initdb" ]]; then
    bindir=$(pg_config --bindir)
  else
    bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
  fi
fi
[[ -x "$bindir/initdb" ]] || { echo "pgcluster: initdb not found (set PG_BINDIR)" >&2; exit 1; }

as_owner() {
  if [[ $(id -u) -eq 0 ]]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

stop_cluster() {
  local data="$dir/data"
  if [[ -f "$data/postmaster.pid" ]]; then
    as_owner "$bindir/pg_ctl" -D "$data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
}

case "$cmd" in
  start)
    dir=$(mkdir -p "$dir" && cd "$dir" && pwd)
    stop_cluster # a cluster left over from an interrupted run
    rm -rf "$dir/data" "$dir/port" "$dir/superuser.pw" "$dir/socket" "$dir/pwfile"
    if [[ $(id -u) -eq 0 ]]; then
      chown postgres: "$dir"
      if ! runuser -u postgres -- test -w "$dir"; then
        echo "pgcluster: user postgres cannot write $dir (check the parent folders' permissions)" >&2
        exit 1
      fi
    fi
    password=$(head -c 32 /dev/urandom | od -An -tx1 | tr -d ' \n' | head -c 32)
    umask 077
    printf '%s\n' "$password" > "$dir/pwfile"
    [[ $(id -u) -eq 0 ]] && chown postgres: "$dir/pwfile"
    mkdir -p "$dir/socket"
    [[ $(id -u) -eq 0 ]] && chown postgres: "$dir/socket"
    as_owner "$bindir/initdb" -D "$dir/data" -U postgres --pwfile="$dir/pwfile" \
      --auth=scram-sha-256 -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 \
      || { cat "$dir/initdb.log" >&2; exit 1; }
    rm -f "$dir/pwfile"
    # Loopback only, and nothing that makes a throwaway cluster slow.
    cat >> "$dir/data/postgresql.conf" <<CONF
listen_addresses = '127.0.0.1'
unix_socket_directories = '$dir/socket'
fsync = off
synchronous_commit = off
full_page_writes = off
max_connections = 100
CONF
    cat > "$dir/data/pg_hba.conf" <<HBA
local all all scram-sha-256
host  all all 127.0.0.1/32 scram-sha-256
HBA
    # Pick a free port; retry when another process takes it first.
    for attempt in $(seq 1 20); do
      port=$(( 20000 + (RANDOM * 32768 + RANDOM) % 40000 ))
      if ss -Htln "sport = :$port" 2>/dev/null | grep -q .; then continue; fi
      if as_owner "$bindir/pg_ctl" -D "$dir/data" -o "-p $port" -l "$dir/data/server.log" -w -t 60 start >/dev/null 2>&1; then
        printf '%s\n' "$port" > "$dir/port"
        printf '%s\n' "$password" > "$dir/superuser.pw"
        chmod 644 "$dir/port"
        echo "pgcluster: started on 127.0.0.1:$port in $dir"
        exit 0
      fi
    done
    echo "pgcluster: could not start the server" >&2
    cat "$dir/data/server.log" >&2 || true
    exit 1
    ;;
  stop)
    [[ -d "$dir" ]] || exit 0
    stop_cluster
    rm -rf "$dir"
    echo "pgcluster: stopped"
    ;;
  down)
    as_owner "$bindir/pg_ctl" -D "$dir/data" -m fast -w -t 60 stop >/dev/null
    ;;
  up)
    port=$(cat "$dir/port")
    as_owner "$bindir/pg_ctl" -D "$dir/data" -o "-p $port" -l "$dir/data/server.log" -w -t 60 start >/dev/null
    ;;
  *)
    echo "usage: $0 start|stop|down|up <dir>" >&2
    exit 2
    ;;
esac
