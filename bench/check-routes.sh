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
rig_check "$BUILD/webcgi/webcgi" "$W/sizes.txt" "$VERBOSE"
