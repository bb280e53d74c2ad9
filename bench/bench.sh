#!/bin/sh
# make bench: what every route costs, against minimal CGI programs, in one run.
#
# Release builds for this machine (BENCH_BUILD) and, when Debian's armhf
# toolchain and qemu are installed, for the board (the build of `make
# release`, run under qemu); three floor programs built with the same
# compiler and flags as each; every route of the table with its request from
# bench/routes/ (checked first: a wrong answer stops the run). Each program
# is timed as the median of many direct starts, the device root restored
# before every start (outside the timing), in interleaved rounds so that a
# busy spell of the machine hits all alike; a few store routes also through
# lighttpd with wrk. Prints the summary and writes docs/performance.md.
#
# BENCH_BUILD (build-bench), BENCH_ROUNDS (3), BENCH_PER_ROUND (10),
# BENCH_ARM (1 when the toolchain and qemu are there; 0 skips the board),
# BENCH_ARM_ROUNDS (2), BENCH_ARM_PER_ROUND (3), BENCH_SECONDS (3),
# BENCH_CONCURRENCY ("1 4 16"), BENCH_DOWNLOAD (1), JOBS (2).
set -eu
SRC=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BENCH_BUILD:-$SRC/build-bench}
case "$BUILD" in /*) ;; *) BUILD=$SRC/$BUILD ;; esac
ARM_BUILD=$SRC/build-release
ROUNDS=${BENCH_ROUNDS:-3}
PER_ROUND=${BENCH_PER_ROUND:-10}
ARM_ROUNDS=${BENCH_ARM_ROUNDS:-2}
ARM_PER_ROUND=${BENCH_ARM_PER_ROUND:-3}
SECONDS_EACH=${BENCH_SECONDS:-3}
CONCURRENCY=${BENCH_CONCURRENCY:-1 4 16}
W=$BUILD/bench
PATH=$PATH:/usr/sbin:/sbin
for tool in cc lighttpd wrk strip readelf pkg-config; do
    command -v $tool >/dev/null || { echo "bench: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done
ARM=${BENCH_ARM:-}
if [ -z "$ARM" ]; then
    ARM=0
    command -v arm-linux-gnueabihf-gcc >/dev/null && command -v qemu-arm >/dev/null && ARM=1
fi

echo "== release build in $BUILD"
cmake -S "$SRC" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DNVR_SANITIZE=OFF -DNVR_TEST_AREAS=none >/dev/null
cmake --build "$BUILD" -j"${JOBS:-2}" --target webcgi update coresim demo_seed qxprofile qxchip_update qxdbdump -- \
    --no-print-directory >/dev/null
if [ "$ARM" = 1 ]; then
    echo "== board release build in $ARM_BUILD"
    make -C "$SRC" --no-print-directory release >/dev/null
fi
rm -rf "$W"
mkdir -p "$W"
. "$SRC/bench/rig.sh"

# The floors, built with the compiler and flags of the programs they are
# set against.
build_floors() {
    dir=$1 cc=$2 pc=$3
    shift 3
    mkdir -p "$dir"
    libs=$(PKG_CONFIG_LIBDIR=$pc pkg-config --cflags --libs json-c sqlite3)
    $cc "$@" -o "$dir/floor_plain" "$SRC/bench/floor_plain.c"
    $cc "$@" -o "$dir/floor_store" "$SRC/bench/floor_store.c" $libs
    $cc "$@" -o "$dir/floor_write" "$SRC/bench/floor_write.c" $libs
}
FLAGS="-O3 -DNDEBUG"
build_floors "$W/floors" cc "$(pkg-config --variable pc_path pkg-config)" $FLAGS
ARM_FLAGS=$(sed -n 's/^set(NVR_BOARD_FLAGS "\(.*\)")/\1/p' "$SRC/cmake/arm-linux-gnueabihf.cmake")
[ "$ARM" = 1 ] && build_floors "$W/arm-floors" arm-linux-gnueabihf-gcc \
    /usr/lib/arm-linux-gnueabihf/pkgconfig:/usr/share/pkgconfig -O2 -DNDEBUG $ARM_FLAGS
cc -O2 -Wall -Wextra -Werror -o "$W/cgi_run" "$SRC/bench/cgi_run.c"

SIM_PID="" WEB_PID=""
stop_web() {
    [ -n "$WEB_PID" ] && { kill "$WEB_PID" 2>/dev/null || true; wait "$WEB_PID" 2>/dev/null || true; }
    WEB_PID=""
}
cleanup() {
    trap '' EXIT INT TERM HUP PIPE
    stop_web
    rig_stop_daemon
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP PIPE

rig_make_root
rig_start_daemon
RESTORE=$(rig_restore_cmd)
rig_rows >"$W/rows.txt"
ROWS=$(wc -l <"$W/rows.txt" | tr -d ' ')
# The floors' request; the lines' requests are made by the check below.
rig_prepare f GET ""

# check CGI SIZES: every line once; the timing is only worth something for
# the answer the line expects.
check() {
    rig_check "$1" "$2" 0 >"$W/check.txt" ||
        { grep FAIL "$W/check.txt" >&2; echo "bench: lines did not answer as expected" >&2; exit 1; }
}

# time_set LABEL CGI FLOORS ROUNDS PER_ROUND: the three floors and every
# line, PER_ROUND starts each per round, the root restored before each. The
# floors are timed at the start, the middle and the end of every round, as
# every ratio leans on them. Writes LABEL.txt, floors first:
# name|kind|median_us|p10_us|p90_us|rss_kb|failed.
time_set() {
    label=$1 cgi=$2 floors=$3 rounds=$4 per=$5
    d=$W/$label
    mkdir -p "$d"
    {
        echo "floor: fixed answer|floor|$floors/floor_plain|/x|f|f1"
        echo "floor: store + JSON|floor|$floors/floor_store|/x|f|f2"
        echo "floor: store write|floor|$floors/floor_write|/x|f|f3"
    } >"$d/floors.txt"
    half=$((ROWS / 2))
    {
        cat "$d/floors.txt"
        awk -F'|' -v cgi="$cgi" -v half="$half" -v floors="$d/floors.txt" '
            { print $2 "|" $3 "|" cgi "|" $2 "|" NR "|r" NR }
            NR == half { while ((getline l < floors) > 0) print l; close(floors) }' "$W/rows.txt"
        cat "$d/floors.txt"
    } >"$d/items.txt"
    total=$(wc -l <"$d/items.txt" | tr -d ' ')
    r=0
    while [ $r -lt "$rounds" ]; do
        r=$((r + 1))
        i=0
        while IFS='|' read -r name kind prog path req key; do
            i=$((i + 1))
            CGI_RUN_BEFORE=$RESTORE rig_env "$req" "$path" "$W/cgi_run" "$per" "$(rig_body "$req")" "$d/$key.txt" "$prog" \
                >/dev/null </dev/null
            [ $((i % 50)) = 0 ] && printf '\r  round %d of %d: %d of %d' "$r" "$rounds" "$i" "$total"
        done <"$d/items.txt"
        printf '\r  round %d of %d: %d of %d\n' "$r" "$rounds" "$total" "$total"
    done
    : >"$W/$label.txt"
    awk -F'|' '!seen[$6]++' "$d/items.txt" | awk -F'|' '$2 == "floor"' >"$d/order.txt"
    awk -F'|' '$2 != "floor"' "$d/items.txt" >>"$d/order.txt"
    while IFS='|' read -r name kind prog path req key; do
        sort -n "$d/$key.txt" | awk -v name="$name" -v kind="$kind" '
            { t[NR] = $1; if ($3 > rss) rss = $3; if ($4 != 0) bad++ }
            END { printf "%s|%s|%d|%d|%d|%d|%d\n", name, kind, t[int((NR + 1) / 2)], t[int(NR / 10) + 1],
                  t[int(NR * 9 / 10)], rss, bad }' >>"$W/$label.txt"
    done <"$d/order.txt"
}

echo "== checking the $ROWS request lines"
check "$BUILD/webcgi/webcgi" "$W/answer-bytes.txt"
echo "== direct starts on this machine ($ROUNDS rounds of $PER_ROUND starts per program)"
time_set host "$BUILD/webcgi/webcgi" "$W/floors" "$ROUNDS" "$PER_ROUND"
if [ "$ARM" = 1 ]; then
    echo "== the board's build under qemu: checking the lines"
    check "$ARM_BUILD/webcgi/webcgi" "$W/arm-answer-bytes.txt"
    echo "== direct starts under qemu ($ARM_ROUNDS rounds of $ARM_PER_ROUND starts per program)"
    time_set arm "$ARM_BUILD/webcgi/webcgi" "$W/arm-floors" "$ARM_ROUNDS" "$ARM_PER_ROUND"
fi

# ratios LABEL: name|kind|median_us|floor|ratio|goal|met, every line.
# fixed and read lines against the store-and-JSON floor, write and copy
# lines against the store-write floor; the goal is the ratio allowed.
ratios() {
    awk -F'|' '
        NR == 1 { plain = $3; next }
        NR == 2 { store = $3; next }
        NR == 3 { write = $3; next }
        {
            f = store; fname = "store"; goal = 1.5
            if ($2 == "fixed") goal = 1.2
            if ($2 == "write") { f = write; fname = "write" }
            if ($2 == "copy") { f = write; fname = "write"; goal = 2.5 }
            r = $3 / f
            printf "%s|%s|%d|%s|%.2f|%.1f|%s|%.2f\n", $1, $2, $3, fname, r, goal, (r <= goal ? "met" : "MISSED"), $3 / plain
        }' "$W/$1.txt"
}
ratios host >"$W/host-ratios.txt"

# ---- The store of a recorder in real use: what every write and copy line
# writes to the store and its journal, run in turn on one root, and the
# store's size and export after all of them.
echo "== full recorder: every write and copy line once on one root"
BENCH_BUILD=$BUILD "$SRC/bench/full-recorder.sh" "$W/full-recorder.txt" | tail -1 ||
    echo "full recorder: a budget was missed (docs/performance.md)" >&2
[ "$ARM" = 1 ] && ratios arm >"$W/arm-ratios.txt"

# ---- Through lighttpd: the store routes against their floors, requests
# per second. A write alternates between two values so that every request
# really writes.
echo "== through lighttpd with wrk (${SECONDS_EACH}s per figure, concurrency: $CONCURRENCY)"
COPY63=$(i=1; s=""; while [ $i -le 63 ]; do s="$s${s:+,}$i"; i=$((i + 1)); done; echo "$s")
# name|program|method|path|body A|body B (empty: a GET)
cat >"$W/served-cases.txt" <<EOF
floor: store + JSON|$W/floors/floor_store|GET|/x||
floor: store write|$W/floors/floor_write|GET|/x||
/6070 user list (read)|$BUILD/webcgi/webcgi|GET|/6070||
/6100 disk list (read, daemon)|$BUILD/webcgi/webcgi|GET|/6100||
/6010 motion settings (read)|$BUILD/webcgi/webcgi|POST|/6010|{"chnid":1}|{"chnid":1}
/6101 disk property (write)|$BUILD/webcgi/webcgi|POST|/6101|{"portId":2,"property":0}|{"portId":2,"property":1}
/6012 motion settings (write)|$BUILD/webcgi/webcgi|POST|/6012|{"camId":0,"enable":1,"sensitivity":4,"triChannels":"1100000000000000","triAlarms":1,"interval":10,"motionTable":"ffff","enableQX":0}|{"camId":0,"enable":1,"sensitivity":5,"triChannels":"1100000000000000","triAlarms":1,"interval":30,"motionTable":"ffff","enableQX":0}
/6112 motion copy to 63 channels (copy)|$BUILD/webcgi/webcgi|POST|/6112|{"chnid":0,"enableQX":1,"sensitivity":5,"motionTable":"ffff","copyChn":[$COPY63],"copyCnt":63}|{"chnid":0,"enableQX":1,"sensitivity":6,"motionTable":"ffff","copyChn":[$COPY63],"copyCnt":63}
EOF
PORT=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
n=0
: >"$W/served.txt"
rig_restore
while IFS='|' read -r name prog method path body_a body_b; do
    n=$((n + 1))
    NVR_GATE=off "$SRC/demo/lighttpd-conf.sh" "$RIG_ROOT" "$PORT" "$prog" "$W/www$n" >"$W/lighttpd$n.conf"
    lighttpd -D -f "$W/lighttpd$n.conf" </dev/null 2>"$W/lighttpd$n.err" &
    WEB_PID=$!
    i=0
    until curl -s -o /dev/null "http://127.0.0.1:$PORT/"; do
        sleep 0.05
        i=$((i + 1))
        [ $i -lt 100 ] || { echo "bench: lighttpd did not start" >&2; exit 1; }
    done
    {
        echo 'local n = 0'
        echo 'request = function()'
        echo '    n = n + 1'
        if [ -n "$body_a" ]; then
            echo "    local body = (n % 2 == 0) and [[$body_a]] or [[$body_b]]"
            echo "    return wrk.format(\"$method\", nil, {[\"Cookie\"] = \"userName=admin\", [\"Content-Type\"] = \"application/json\"}, body)"
        else
            echo "    return wrk.format(\"$method\", nil, {[\"Cookie\"] = \"userName=admin\"})"
        fi
        echo 'end'
    } >"$W/req$n.lua"
    line="$name"
    for c in $CONCURRENCY; do
        t=$c
        [ "$t" -gt 2 ] && t=2
        wrk -t"$t" -c"$c" -d"${SECONDS_EACH}s" -s "$W/req$n.lua" "http://127.0.0.1:$PORT/cgi-bin/webcgi$path" \
            </dev/null >"$W/wrk$n-$c.txt" 2>&1
        rps=$(sed -n 's/^Requests\/sec: *\([0-9.]*\).*/\1/p' "$W/wrk$n-$c.txt")
        bad=$(sed -n 's/.*Non-2xx or 3xx responses: *\([0-9]*\).*/\1/p' "$W/wrk$n-$c.txt")
        line="$line|${rps:-0}|${bad:-0}"
    done
    echo "$line" >>"$W/served.txt"
    echo "  $line"
    stop_web
done <"$W/served-cases.txt"

# ---- Sizes and shared libraries of the programs that go on the recorder.
echo "== sizes"
sizes() {
    dir=$1 strip=$2 out=$3
    : >"$out"
    for p in webcgi/webcgi update/update tools/qxchip_update/qxchip_update tools/flash_erase/flash_erase \
        tools/qxprofile/qxprofile tools/webmonitor/webmonitor; do
        [ -f "$dir/$p" ] || continue
        $strip -o "$W/stripped" "$dir/$p"
        libs=$(readelf -d "$W/stripped" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p' | tr '\n' ' ')
        echo "$(basename "$p")|$(wc -c <"$W/stripped" | tr -d ' ')|$libs" >>"$out"
    done
}
cmake --build "$BUILD" -j"${JOBS:-2}" --target flash_erase webmonitor -- --no-print-directory >/dev/null
sizes "$BUILD" strip "$W/host-sizes.txt"
[ "$ARM" = 1 ] && sizes "$ARM_BUILD" arm-linux-gnueabihf-strip "$W/arm-sizes.txt"

# ---- A long recording download (writes bench/download.md).
if [ "${BENCH_DOWNLOAD:-1}" = 1 ]; then
    echo "== recording download"
    "$SRC/bench/download.sh" "$BUILD" >/dev/null || echo "download bench failed" >&2
fi

# ---- The report.
OUT=$SRC/docs/performance.md
"$SRC/bench/report.sh" "$W" "$ARM" >"$OUT.new"
mv "$OUT.new" "$OUT"
sed -n '/^## Summary/,/^## Every route/p' "$OUT" | sed '$d'
echo "written to docs/performance.md"
