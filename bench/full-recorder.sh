#!/bin/sh
# A recorder in real use: every `write` and `copy` line of bench/routes/ run
# once, in turn, on ONE device root (not restored between lines), as if each
# settings page had been saved once, some with "copy to all channels". Then
# the store is held to the flash's budgets:
#   - the store files (under /mnt/nand) at most FULL_STORE_MAX bytes;
#   - no request writes more than FULL_REQUEST_MAX bytes to the store
#     (database and journal, counted by the store's write watch);
#   - the configuration export ("/1007") succeeds, at most FULL_EXPORT_MAX
#     bytes, and imported ("/1008") on a fresh root it restores every record
#     and parameter of the full store.
#
#   bench/full-recorder.sh [REPORT]
#
# BENCH_BUILD (build): a build with webcgi, coresim, demo_seed, qxprofile and
# qxdbdump. REPORT, when given, gets "line bytes" for every line run and the
# totals. Exit status 1 past a budget or on a failed step.
set -eu
SRC=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BENCH_BUILD:-$SRC/build}
case "$BUILD" in /*) ;; *) BUILD=$SRC/$BUILD ;; esac
STORE_MAX=${FULL_STORE_MAX:-4194304}
REQUEST_MAX=${FULL_REQUEST_MAX:-1048576}
EXPORT_MAX=${FULL_EXPORT_MAX:-2097152}
REPORT=${1:-}
W=$(mktemp -d "${TMPDIR:-/tmp}/nvr-full-recorder.XXXXXX")
. "$SRC/bench/rig.sh"
trap 'rig_stop_daemon; rm -rf "$W"' EXIT
trap 'exit 1' INT TERM HUP

fails=0
problem() {
    echo "FAIL $*"
    fails=$((fails + 1))
}

rig_make_root
rig_start_daemon
rig_rows | awk -F'|' '$3 == "write" || $3 == "copy"' >"$W/rows.txt"
[ -s "$W/rows.txt" ] || { echo "full-recorder: no write or copy lines" >&2; exit 1; }

store_bytes() {
    find "$RIG_ROOT/mnt/nand" -type f -name '*.db*' -exec cat {} + 2>/dev/null | wc -c | tr -d ' '
}

# One request of line N in the current root; its store writes summed from
# the watch's lines (webcgi and the programs it starts).
run_line() {
    n=$1 path=$2
    rm -f "$W/io"
    NVR_STORE_IO_LOG="$W/io" rig_env "$n" "$path" "$BUILD/webcgi/webcgi" <"$(rig_body "$n" | sed 's|^-$|/dev/null|')" \
        >"$W/answer" 2>/dev/null || true
    [ -f "$W/io" ] && awk '{ s += $1 } END { print s + 0 }' "$W/io" || echo 0
}

start_size=$(store_bytes)
: >"$W/report"
lines=0 total=0 largest=0 largest_at=""
while IFS='|' read -r where path kind method request expect note; do
    lines=$((lines + 1)); n=$lines
    rig_prepare "$n" "$method" "$request" || { problem "$where $path: the request cannot be made"; continue; }
    bytes=$(run_line "$n" "$path")
    echo "$where $path $kind $bytes" >>"$W/report"
    total=$((total + bytes))
    if [ "$bytes" -gt "$largest" ]; then largest=$bytes largest_at="$where $path"; fi
    [ "$bytes" -le "$REQUEST_MAX" ] || problem "$where $path wrote $bytes bytes to the store (at most $REQUEST_MAX)"
done <"$W/rows.txt"
size=$(store_bytes)
[ "$size" -le "$STORE_MAX" ] || problem "store is $size bytes after every line (at most $STORE_MAX)"

# Every record and parameter of the store, as the store reads them.
dump_store() {
    db=$1
    for t in $("$BUILD/tools/qxdbdump/qxdbdump" "$db" | awk 'NR > 1 && NF { print $1 }'); do
        "$BUILD/tools/qxdbdump/qxdbdump" --hex "$db" "$t"
    done
    "$BUILD/tools/qxdbdump/qxdbdump" "$db" params
}
DB=$RIG_ROOT/mnt/nand/app/qxdb.db
dump_store "$DB" >"$W/full.dump"
grep -q 'key' "$W/full.dump" || problem "the full store dumps no record"

# Export through the route, as the page does it.
printf 'REQUEST_METHOD=GET\nQUERY_STRING=\nCONTENT_TYPE=\nCONTENT_LENGTH=0\n' >"$W/req/export.env"
rig_env export /1007 "$BUILD/webcgi/webcgi" </dev/null >"$W/answer" 2>/dev/null || true
export_file=$RIG_ROOT$(cat "$RIG_ROOT/tmp/.export_down_file" 2>/dev/null || echo /none)
if ! grep -q 'OK' "$W/answer" || [ ! -f "$export_file" ]; then
    problem "/1007 export of the full store failed: $(head -c 200 "$W/answer" | tr '\r\n' '  ')"
    export_size=0
else
    export_size=$(wc -c <"$export_file" | tr -d ' ')
    [ "$export_size" -le "$EXPORT_MAX" ] || problem "export is $export_size bytes (at most $EXPORT_MAX)"
    cp "$export_file" "$W/data/full-export.bin"
    # Imported through the route on a fresh root: every setting comes back.
    rig_restore
    rig_prepare import UPLOAD "#file=system-config.bin@full-export.bin"
    rig_env import /1008 "$BUILD/webcgi/webcgi" <"$W/req/import.body" >"$W/answer" 2>/dev/null || true
    grep -q 'OK' "$W/answer" || problem "/1008 import of the export failed: $(head -c 200 "$W/answer" | tr '\r\n' '  ')"
    dump_store "$DB" >"$W/back.dump"
    cmp -s "$W/full.dump" "$W/back.dump" ||
        problem "the import did not restore the full store: $(diff "$W/full.dump" "$W/back.dump" | head -5 | tr '\n' ' ')"
fi

{
    echo "lines $lines"
    echo "store_start $start_size"
    echo "store_full $size"
    echo "written_total $total"
    echo "written_largest $largest $largest_at"
    echo "export $export_size"
} >>"$W/report"
[ -z "$REPORT" ] || cp "$W/report" "$REPORT"
tail -6 "$W/report"
echo "$lines lines on one root; $fails failed"
[ $fails = 0 ]
