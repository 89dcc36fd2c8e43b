#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the district program's tests, demo and benchmarks:
#
#   bash scripts/pg-cluster.sh COMMAND [ARGS...]
#
# makes a cluster in a temporary folder (initdb), starts it with its unix socket in that folder
# and no TCP port (listen_addresses=''), trust authentication for local connections, runs
# COMMAND with PGHOST, PGPORT, PGUSER and PGDATABASE naming it, then stops the server and
# removes the folder, also when COMMAND fails or the script is interrupted. Exits with
# COMMAND's status. Run as root, the server runs as an unprivileged user (nobody), since
# PostgreSQL refuses to run as root. PG_BINDIR names the server programs' folder (default:
# the newest /usr/lib/postgresql/*/bin); PG_FSYNC=on makes the server flush its writes (benchmarks).
set -euo pipefail

if (($# == 0)); then
  echo "usage: pg-cluster.sh COMMAND [ARGS...]" >&2
  exit 2
fi

bindir=${PG_BINDIR:-}
if [ -z "$bindir" ]; then
  for d in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V); do bindir=$d; done
fi
if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ] || [ ! -x "$bindir/pg_ctl" ]; then
  echo "pg-cluster.sh: PostgreSQL server programs not found (install the Debian package postgresql)" >&2
  exit 77
fi

# The socket path must stay short (about 100 bytes), and the server's user must reach it.
dir=$(mktemp -d /tmp/brenlow-pg.XXXXXX)
as_server=()
if [ "$(id -u)" -eq 0 ]; then
  chown nobody: "$dir"
  chmod 700 "$dir"
  as_server=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi

started=0
cleanup() {
  local rc=$?
  trap - EXIT INT TERM HUP
  if ((started)); then
    (cd / && "${as_server[@]}" "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop) >/dev/null 2>&1 || true
    # A server that did not stop is ended by its own process id, never by name.
    if [ -f "$dir/data/postmaster.pid" ]; then
      pid=$(head -1 "$dir/data/postmaster.pid" 2>/dev/null || true)
      [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true
    fi
  fi
  rm -rf "$dir"
  exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

admin=brenlow_admin
(cd / && "${as_server[@]}" "$bindir/initdb" -D "$dir/data" -U "$admin" --auth=trust \
  --encoding=UTF8 --locale=C.UTF-8 --no-sync >"$dir/initdb.log" 2>&1) || {
  cat "$dir/initdb.log" >&2
  exit 1
}
started=1
(cd / && "${as_server[@]}" "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
  -o "-c listen_addresses='' -c unix_socket_directories='$dir' -c fsync=${PG_FSYNC:-off} -c max_connections=40" \
  start >/dev/null) || {
  cat "$dir/server.log" >&2 || true
  exit 1
}

export PGHOST=$dir PGPORT=5432 PGUSER=$admin PGDATABASE=postgres
unset PGPASSWORD PGSERVICE PGSSLMODE
export BRENLOW_PG_BINDIR=$bindir
set +e
"$@"
rc=$?
set -e
exit "$rc"
