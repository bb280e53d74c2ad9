#!/bin/sh
# Runs every request line of bench/routes/ once, from a fresh device root,
# and checks that the answer holds the line's expected text.
#
#   bench/check-routes.sh [-v] [ROUTE-FILE...]
#
# BENCH_BUILD (build): a build with webcgi, coresim and demo_seed.
# -v prints every answer. Exit status 1 when a line fails.
set -eu
SRC=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BENCH_BUILD:-$SRC/build}
case "$BUILD" in /*) ;; *) BUILD=$SRC/$BUILD ;; esac
VERBOSE=0
[ "${1:-}" = -v ] && { VERBOSE=1; shift; }
W=$(mktemp -d "${TMPDIR:-/tmp}/nvr-check-routes.XXXXXX")
. "$SRC/bench/rig.sh"
trap 'rig_stop_daemon; rm -rf "$W"' EXIT
trap 'exit 1' INT TERM HUP

rig_make_root
rig_start_daemon
rig_rows "$@" >"$W/rows.txt"
fails=0 n=0
while IFS='|' read -r where path kind method request expect note; do
    n=$((n + 1))
    case "$kind" in fixed | read | write | copy) ;; *)
        echo "FAIL $where $path: kind '$kind' is not fixed, read, write or copy"
        fails=$((fails + 1))
        continue
        ;;
    esac
    if [ -z "$expect" ]; then
        echo "FAIL $where $path: no expected text"
        fails=$((fails + 1))
        continue
    fi
    rig_restore
    rig_prepare "$n" "$method" "$request" || { fails=$((fails + 1)); continue; }
    rig_env "$n" "$path" "$BUILD/webcgi/webcgi" <"$( [ -f "$W/req/$n.body" ] && echo "$W/req/$n.body" || echo /dev/null)" \
        >"$W/answer" 2>"$W/stderr" || true
    if { [ "$expect" = "(nothing)" ] && [ ! -s "$W/answer" ]; } || grep -qF -- "$expect" "$W/answer"; then
        [ $VERBOSE = 1 ] && echo "ok   $where $path: $(head -c 200 "$W/answer" | tr '\r\n' '  ')"
    else
        echo "FAIL $where $path: expected '$expect', answered: $(head -c 300 "$W/answer" | tr '\r\n' '  ')"
        fails=$((fails + 1))
    fi
done <"$W/rows.txt"
echo "$n lines, $fails failed"
[ $fails = 0 ]
