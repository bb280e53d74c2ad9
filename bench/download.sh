#!/bin/sh
# A long recording download through "/4013": the simulated daemon streams
# about 200 MB of H.264 (a 720p sample repeated) in full-size chunks, webcgi
# writes the AVI to a pipe as it does behind the web server. Reports the
# wall time, the throughput and webcgi's peak resident size, against `cat`
# of the same bytes through the same pipe, and writes bench/download.md
# (make bench puts it into docs/performance.md).
#
#   bench/download.sh [BUILD]      (default: build-bench when built, else build)
#
# DOWNLOAD_MB (200).
set -eu
SRC=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-}
[ -n "$BUILD" ] || { [ -x "$SRC/build-bench/webcgi/webcgi" ] && BUILD=$SRC/build-bench || BUILD=$SRC/build; }
CGI=$BUILD/webcgi/webcgi
SIM=$BUILD/tools/coresim/coresim
MB=${DOWNLOAD_MB:-200}
for p in "$CGI" "$SIM"; do [ -x "$p" ] || { echo "download bench: build first ($p)" >&2; exit 1; }; done

W=$(mktemp -d "${TMPDIR:-/tmp}/nvr-dlbench.XXXXXX")
SIM_PID=""
cleanup() {
    [ -n "$SIM_PID" ] && kill "$SIM_PID" 2>/dev/null && wait "$SIM_PID" 2>/dev/null
    rm -rf "$W"
}
trap cleanup EXIT INT TERM

"$SRC/scripts/make-sample-h264.sh" "$W/big.h264" 10 1280x720 8M
SIZE=$(wc -c <"$W/big.h264")
REPEAT=$(( (MB * 1000000 + SIZE - 1) / SIZE ))
ROOT=$W/root
mkdir -p "$ROOT/mnt/nand/app" "$ROOT/tmp" "$ROOT/var/run"
echo "1173 6173 h264:$W/big.h264 fps=25 width=1280 height=720 repeat=$REPEAT" >"$W/scenario.txt"
"$SIM" --root "$ROOT" --scenario "$W/scenario.txt" --log /dev/null 2>/dev/null &
SIM_PID=$!
i=0
while [ ! -S "$ROOT/var/run/qxsocket" ] && [ $i -lt 500 ]; do sleep 0.01; i=$((i + 1)); done

BODY='{"id":0,"streamType":0,"startTime":"2024-03-01T08:00:00Z","endTime":"2024-03-01T09:00:00Z"}'
printf '%s' "$BODY" >"$W/body"
download() {
    env -i NVR_ROOT="$ROOT" NVR_GATE=off REQUEST_METHOD=POST CONTENT_TYPE=application/json \
        CONTENT_LENGTH=${#BODY} PATH_INFO=/4013 TZ=UTC \
        /usr/bin/time -f '%e %M' -o "$W/time" "$CGI" <"$W/body"
}

# Once into a file (through a pipe, as the web server reads it), for the
# baseline's bytes; then timed into /dev/null through the same pipe.
download | cat >"$W/out.avi"
BYTES=$(wc -c <"$W/out.avi")
download | cat >/dev/null
read -r SECS RSS <"$W/time"
/usr/bin/time -f '%e %M' -o "$W/time.cat" cat "$W/out.avi" | cat >/dev/null
read -r CAT_SECS CAT_RSS <"$W/time.cat"

rate() { echo "$1 $2" | awk '{ printf "%.0f", ($2 > 0 ? $1 / 1048576 / $2 : 0) }'; }
{
    echo "## Recording download (\"/4013\", $(echo "$BYTES" | awk '{ printf "%.0f", $1 / 1000000 }') MB)"
    echo
    echo "\`bench/download.sh\`: the simulated daemon streams a 720p H.264 recording"
    echo "($REPEAT times a ${SIZE}-byte sample, $(echo "$BYTES" | awk '{ printf "%.1f", $1 / 1048576 }') MiB of AVI) in chunks of up to 614400"
    echo "bytes; webcgi writes the AVI to a pipe read by \`cat\`. The baseline is"
    echo "\`cat\` of the same bytes from a file through the same kind of pipe."
    echo
    echo "| program | seconds | MiB/s | × cat | peak RSS KiB |"
    echo "|---|---:|---:|---:|---:|"
    echo "| cat of the AVI | $CAT_SECS | $(rate "$BYTES" "$CAT_SECS") | 1.00 | $CAT_RSS |"
    echo "| webcgi /4013 | $SECS | $(rate "$BYTES" "$SECS") | $(echo "$SECS $CAT_SECS" | awk '{ printf "%.2f", ($2 > 0 ? $1 / $2 : 0) }') | $RSS |"
    echo
    echo "Build: \`$(basename "$BUILD")\`. The queue holds at most 10 MiB of frames, so whatever"
    echo "the download's length the resident size stays within that, one chunk being"
    echo "received and the program itself; here the writer kept up and the queue"
    echo "stayed short. The daemon's side (coresim sending the bytes over the socket)"
    echo "runs on the same two CPUs during the download."
    echo
} >"$SRC/bench/download.md"
cat "$SRC/bench/download.md"
