#!/bin/sh
# Makes the small H.264 recording that the simulated core daemon streams
# for downloads (demo/recording.h264): two seconds of ffmpeg's test picture,
# 160x120 at 25 frames a second, a key frame every second, one slice a
# picture, as a raw Annex B byte stream.
#
#   scripts/make-sample-h264.sh [OUT] [SECONDS] [SIZE] [BITRATE]
#
# Larger ones (for timing downloads) come from the same command:
#   scripts/make-sample-h264.sh /tmp/big.h264 20 1280x720 8M
set -eu
OUT=${1:-$(dirname "$0")/../demo/recording.h264}
SECONDS_=${2:-2}
SIZE=${3:-160x120}
RATE=${4:-}
command -v ffmpeg >/dev/null || { echo "ffmpeg is needed (scripts/install-deps.sh)" >&2; exit 1; }
set -- -hide_banner -loglevel error -f lavfi -i "testsrc=size=$SIZE:rate=25" -t "$SECONDS_" \
    -c:v libx264 -profile:v baseline -preset veryfast -pix_fmt yuv420p -x264-params slices=1:keyint=25
[ -n "$RATE" ] && set -- "$@" -b:v "$RATE"
ffmpeg "$@" -bitexact -f h264 -y "$OUT"
