#!/usr/bin/env bash
# The test suite's throwaway PostgreSQL cluster.
#   pgcluster.sh start <folder> <port> <user> [bindir]
#       makes a new cluster in <folder> (which must not exist, or be a leftover
#       of this script) and starts its server, listening only on a Unix socket
#       in <folder>; <user> is its superuser, trusted on that socket; every
#       other role logs in with its password. With the port "tcp" it also
#       listens on 127.0.0.1, on a port no other program holds (found by
#       trying: the server takes it or refuses to start), which it writes to
#       <folder>/port; the socket has the same number. Over TCP every role,
#       the superuser too, logs in with its password.
#   pgcluster.sh halt <folder> [bindir]
#       stops the server and keeps the cluster; resume starts it again.
#   pgcluster.sh stop <folder> [bindir]
#       stops that server and removes <folder>; nothing when it is not there.
#   pgcluster.sh start-run <prefix> <port> <user> [bindir]
#   pgcluster.sh stop-run <prefix> [bindir]
#       start and stop the cluster of the ctest run that runs this script (its
#       parent process): the folder <prefix>-<pid of ctest>, where the run's
#       tests find it (cmake/testenv/pgtest.cpp). start-run first removes the
#       clusters of the prefix whose ctest run is gone.
#   pgcluster.sh prune <prefix> [bindir]
#       removes the clusters of the prefix whose ctest run is gone (./test,
#       when it is interrupted).
# PostgreSQL refuses to run as root: started as root, the cluster belongs to
# the "postgres" account (or "nobody") and its commands run as that user.
set -euo pipefail

MARK=.qel-test-cluster

die() { echo "pgcluster: $*" >&2; exit 1; }

bindir() {
    if [ -n "${1:-}" ]; then echo "$1"; return; fi
    local b
    b="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)"
    [ -n "$b" ] && [ -x "$b/initdb" ] || die "PostgreSQL's server programs (initdb) are not installed"
    echo "$b"
}

owner() {
    if [ "$(id -u)" -ne 0 ]; then id -un; return; fi
    if getent passwd postgres >/dev/null; then echo postgres; else echo nobody; fi
}

# Runs a command as the cluster's owner.
as_owner() {
    if [ "$(id -u)" -ne 0 ]; then "$@"; else (cd / && runuser -u "$(owner)" -- "$@"); fi
}

# Stops the server of a folder this script made, then removes the folder.
stop() {
    local dir="$1" bin="$2"
    [ -e "$dir" ] || return 0
    [ -f "$dir/$MARK" ] || die "$dir is not a test cluster folder; left alone"
    local data="$dir/data"
    if [ -f "$data/postmaster.pid" ]; then
        as_owner "$bin/pg_ctl" -D "$data" -m fast -w -t 30 stop >/dev/null 2>&1 ||
            as_owner "$bin/pg_ctl" -D "$data" -m immediate -w -t 30 stop >/dev/null 2>&1 || true
        # A server that would not stop: its postmaster, by the number it wrote.
        if [ -f "$data/postmaster.pid" ]; then
            local pid
            pid="$(head -n 1 "$data/postmaster.pid")"
            if [[ "$pid" =~ ^[0-9]+$ ]] && kill -0 "$pid" 2>/dev/null; then
                kill -KILL "$pid" 2>/dev/null || true
                for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
            fi
        fi
    fi
    rm -rf -- "$dir"
}

start() {
    local dir="$1" port="$2" user="$3" bin="$4"
    [[ "$port" =~ ^[0-9]+$ || "$port" = tcp ]] || die "port must be a number or tcp: $port"
    [[ "$user" =~ ^[a-z_][a-z0-9_]*$ ]] || die "user must be a plain lower-case name: $user"
    # A folder left by an earlier run that was killed outright.
    stop "$dir" "$bin"
    # Only the cluster's owner (and root) may reach the socket: the suite's
    # user is trusted on it without a password.
    mkdir -m 0700 -- "$dir"
    touch "$dir/$MARK"
    chown "$(owner)" "$dir"
    local data="$dir/data"
    as_owner "$bin/initdb" -D "$data" -U "$user" -E UTF8 --locale=C.UTF-8 --auth=trust \
        --no-sync >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; stop "$dir" "$bin"; die "initdb failed"; }
    # The suite's own user is trusted on the socket (tests make and drop their
    # databases as it); every other role gives its password.
    as_owner sh -c "printf 'local all %s trust\nlocal all all scram-sha-256\nhost all all 127.0.0.1/32 scram-sha-256\n' '$user' >'$data/pg_hba.conf'"
    # A socket in the folder (and 127.0.0.1 when asked); a throwaway cluster
    # needs no crash safety. Kept in the cluster's settings, so that resume
    # starts it as it was.
    local listen="''" tries=1
    if [ "$port" = tcp ]; then
        listen="'127.0.0.1'"
        tries=40
        # Each folder tries its own sequence of ports, so clusters of several
        # builds rarely meet; when they do, the second tries the next.
        port=$(( 20000 + $(printf '%s' "$dir" | cksum | cut -d' ' -f1) % 40000 ))
    fi
    local n
    for n in $(seq "$tries"); do
        printf '%s\n' "listen_addresses = $listen" "unix_socket_directories = '$dir'" "port = $port" \
            "unix_socket_permissions = 0700" "fsync = off" "synchronous_commit = off" "full_page_writes = off" \
            "max_connections = 200" | as_owner sh -c "cat >'$data/postgresql.auto.conf'"
        rm -f -- "$dir/server.log"
        if as_owner "$bin/pg_ctl" -D "$data" -l "$dir/server.log" -w -t 600 start >/dev/null; then
            printf '%s\n' "$port" >"$dir/port"
            echo "PostgreSQL test cluster in $dir (port $port, user $user)"
            return 0
        fi
        # Taken by another program: the next one.
        grep -q "could not \(bind\|create any TCP/IP\)" "$dir/server.log" 2>/dev/null || break
        port=$(( 20000 + (port - 20000 + 7919) % 40000 ))
    done
    cat "$dir/server.log" >&2 || true
    stop "$dir" "$bin"
    die "the server did not start"
}

halt() {
    local dir="$1" bin="$2"
    [ -f "$dir/$MARK" ] || die "$dir is not a test cluster folder; left alone"
    as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w -t 600 stop >/dev/null
}

resume() {
    local dir="$1" bin="$2"
    [ -f "$dir/$MARK" ] || die "$dir is not a test cluster folder; left alone"
    as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 600 start >/dev/null
}

# Whether the process of that number is a ctest run.
run_alive() {
    local pid="$1" comm
    [[ "$pid" =~ ^[0-9]+$ ]] || return 1
    comm="$(cat "/proc/$pid/comm" 2>/dev/null)" || return 1
    [ "$comm" = ctest ]
}

prune() {
    local prefix="$1" bin="$2" dir
    for dir in "$prefix"-*; do
        [ -f "$dir/$MARK" ] || continue
        run_alive "${dir##*-}" || stop "$dir" "$bin"
    done
}

# The ctest run that started this script.
run_dir() {
    local prefix="$1"
    run_alive "$PPID" || die "start-run and stop-run are run by ctest (the parent process $PPID is no ctest)"
    echo "$prefix-$PPID"
}

case "${1:-}" in
start-run) [ $# -ge 4 ] || die "usage: $0 start-run <prefix> <port> <user> [bindir]"
    b="$(bindir "${5:-}")"; d="$(run_dir "$2")"; prune "$2" "$b"; start "$d" "$3" "$4" "$b" ;;
stop-run) [ $# -ge 2 ] || die "usage: $0 stop-run <prefix> [bindir]"
    d="$(run_dir "$2")"; [ -e "$d" ] || exit 0; stop "$d" "$(bindir "${3:-}")" ;;
prune) [ $# -ge 2 ] || die "usage: $0 prune <prefix> [bindir]"
    compgen -G "$2-*" >/dev/null || exit 0; prune "$2" "$(bindir "${3:-}")" ;;
start) [ $# -ge 4 ] || die "usage: $0 start <folder> <port> <user> [bindir]"; start "$2" "$3" "$4" "$(bindir "${5:-}")" ;;
halt) [ $# -ge 2 ] || die "usage: $0 halt <folder> [bindir]"; halt "$2" "$(bindir "${3:-}")" ;;
resume) [ $# -ge 2 ] || die "usage: $0 resume <folder> [bindir]"; resume "$2" "$(bindir "${3:-}")" ;;
stop)  [ $# -ge 2 ] || die "usage: $0 stop <folder> [bindir]"; [ -e "$2" ] || exit 0; stop "$2" "$(bindir "${3:-}")" ;;
*) die "usage: $0 start <folder> <port|tcp> <user> [bindir] | halt|resume|stop <folder> [bindir] | start-run <prefix> <port|tcp> <user> [bindir] | stop-run|prune <prefix> [bindir]" ;;
esac
