#!/bin/sh
# A PostgreSQL 15 server on loopback for the tests, in a temporary directory.
#   postgres.sh start STATE_DIR    initialises and starts it; writes STATE_DIR/pg.env
#   postgres.sh restart STATE_DIR  restarts it (same port and socket directory)
#   postgres.sh pause STATE_DIR    stops the postmaster (SIGSTOP): it accepts and never answers
#   postgres.sh resume STATE_DIR   lets it go on (SIGCONT)
#   postgres.sh stop STATE_DIR     stops it and removes its files
# pg.env holds the connection facts as KEY=VALUE lines (ORLEKIN_TEST_PG_*, ODBCSYSINI); the
# private odbcinst.ini beside it has the driver manager's communication log switched off.
set -eu
command=$1
state=$2
pgbin=/usr/lib/postgresql/15/bin

# initdb and the server refuse to run as root.
as_postgres() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

case $command in
start)
  [ -x "$pgbin/initdb" ] || { echo "PostgreSQL 15 is not installed ($pgbin)" >&2; exit 1; }
  if [ -f "$state/pg.env" ]; then sh "$0" stop "$state" || true; fi
  mkdir -p "$state"
  root=$(mktemp -d /tmp/orlekin-pg.XXXXXX)
  [ "$(id -u)" -eq 0 ] && chown postgres "$root"
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  password=$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')
  as_postgres "$pgbin/initdb" -D "$root/data" -U postgres --auth-local=trust --auth-host=scram-sha-256 \
    -E UTF8 --locale=C.UTF-8 -N > "$root/initdb.log" 2>&1 || { cat "$root/initdb.log" >&2; exit 1; }
  as_postgres "$pgbin/pg_ctl" -D "$root/data" -l "$root/server.log" -w -t 30 \
    -o "-c listen_addresses=127.0.0.1 -p $port -k $root -c fsync=off" start > /dev/null ||
    { cat "$root/server.log" >&2; exit 1; }
  as_postgres "$pgbin/psql" -h "$root" -p "$port" -U postgres -v ON_ERROR_STOP=1 -q \
    -c "CREATE ROLE tester LOGIN PASSWORD '$password'" -c "CREATE DATABASE testdb OWNER tester"
  sed 's/^CommLog=1/CommLog=0/' /etc/odbcinst.ini > "$state/odbcinst.ini"
  : > "$state/odbc.ini"
  cat > "$state/pg.env" <<ENV
ORLEKIN_TEST_PG_ROOT=$root
ORLEKIN_TEST_PG_HOST=127.0.0.1
ORLEKIN_TEST_PG_PORT=$port
ORLEKIN_TEST_PG_SOCKETDIR=$root
ORLEKIN_TEST_PG_USER=tester
ORLEKIN_TEST_PG_PASSWORD=$password
ORLEKIN_TEST_PG_DATABASE=testdb
ODBCSYSINI=$state
ENV
  ;;
restart)
  root=$(sed -n 's/^ORLEKIN_TEST_PG_ROOT=//p' "$state/pg.env")
  as_postgres "$pgbin/pg_ctl" -D "$root/data" -l "$root/server.log" -w -t 30 -m fast restart > /dev/null
  ;;
pause|resume)
  root=$(sed -n 's/^ORLEKIN_TEST_PG_ROOT=//p' "$state/pg.env")
  signal=STOP
  [ "$command" = resume ] && signal=CONT
  # The postmaster: a paused server starts no session (those open go on).
  kill -$signal "$(head -1 "$root/data/postmaster.pid")"
  ;;
stop)
  [ -f "$state/pg.env" ] || exit 0
  root=$(sed -n 's/^ORLEKIN_TEST_PG_ROOT=//p' "$state/pg.env")
  as_postgres "$pgbin/pg_ctl" -D "$root/data" -m fast -w stop > /dev/null || true
  rm -rf "$root" "$state"
  ;;
*)
  echo "usage: postgres.sh start|restart|pause|resume|stop STATE_DIR" >&2
  exit 2
  ;;
esac
