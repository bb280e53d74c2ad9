#!/bin/sh
# make demo: a seeded recorder behind a real web server.
#
# Makes a device root under the build tree, fills its config store from
# demo/seed.txt, starts the simulated core daemon with demo/scenario.txt and
# Debian's lighttpd on 127.0.0.1:$DEMO_PORT (8080) serving webcgi at
# /cgi-bin/webcgi/..., runs a short guided tour with curl and keeps serving
# until Ctrl-C. DEMO_ONESHOT=1 stops after the tour. Everything it starts
# is stopped by process id on the way out.
set -eu
SRC=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-build}" && pwd)
PORT=${DEMO_PORT:-8080}
CGI="$BUILD/webcgi/webcgi"
SIM="$BUILD/tools/coresim/coresim"
SEED="$BUILD/tools/demo_seed/demo_seed"
DEMO="$BUILD/demo"
ROOT="$DEMO/root"
URL="http://127.0.0.1:$PORT/cgi-bin/webcgi"

for p in "$CGI" "$SIM" "$SEED"; do
    [ -x "$p" ] || { echo "demo: $p is missing; run make demo (it builds first)" >&2; exit 1; }
done
command -v lighttpd >/dev/null && command -v curl >/dev/null ||
    { echo "demo: lighttpd and curl are needed (scripts/install-deps.sh)" >&2; exit 1; }

SIM_PID="" WEB_PID=""
stop() {
    trap '' EXIT INT TERM HUP PIPE
    for pid in $WEB_PID $SIM_PID; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in $WEB_PID $SIM_PID; do
        wait "$pid" 2>/dev/null || true
    done
    WEB_PID="" SIM_PID=""
    # A capture the tour (or a visitor) left running, and its watchdog.
    for prog in tcpdump webmonitor; do
        [ -x "$ROOT/usr/bin/killall" ] && NVR_ROOT="$ROOT" "$ROOT/usr/bin/killall" $prog 2>/dev/null || true
    done
}
trap 'stop' EXIT
trap 'echo; echo "stopping"; stop; exit 0' INT TERM HUP
trap 'stop; exit 1' PIPE

# A fresh root each run, under the build tree.
rm -rf "$DEMO"
mkdir -p "$ROOT/mnt/nand/app" "$ROOT/mnt/nand2" "$ROOT/tmp" "$ROOT/var/run" "$ROOT/dev/shm" "$DEMO/tour"
NVR_ROOT="$ROOT" "$SEED" "$SRC/demo/seed.txt"
# Texts of the log pages.
mkdir -p "$ROOT/opt/app/trans"
cp "$SRC/webcgi/outside/trans/en.txt" "$ROOT/opt/app/trans/"
# A signed upgrade image waiting in /dev/shm and its maker's public key.
"$SRC/scripts/demo-image.sh" "$BUILD" "$ROOT" "$DEMO"
# Packet capture: Debian's tcpdump into a storage directory tcpdump's own
# user may write, on a disk the root's mount table lists; the recorder's
# eth0 is this machine's loopback interface. Our webmonitor is the watchdog
# and, under the name killall, the stopper (it ends only programs started
# under this root).
mkdir -p "$ROOT/usr/bin" "$ROOT/www" "$ROOT/proc/net" "$ROOT/mnt/sda1"
echo "eth0 127.0.0.1" >"$ROOT/proc/net/if_inet4"
echo "/dev/sda1 /mnt/sda1 ext4 rw 0 0" >"$ROOT/proc/mounts"
chmod 1777 "$ROOT/mnt/sda1"
if command -v tcpdump >/dev/null; then
    printf '#!/bin/sh
for a in "$@"; do shift; [ "$a" = eth0 ] && a=lo; set -- "$@" "$a"; done
exec %s "$@"
' \
        "$(command -v tcpdump)" >"$ROOT/usr/bin/tcpdump"
    chmod 755 "$ROOT/usr/bin/tcpdump"
fi
ln -s "$BUILD/tools/webmonitor/webmonitor" "$ROOT/www/webmonitor"
ln -s "$BUILD/tools/webmonitor/webmonitor" "$ROOT/usr/bin/killall"

"$SIM" --root "$ROOT" --scenario "$SRC/demo/scenario.txt" --log "$DEMO/daemon-requests.jsonl" 2>"$DEMO/coresim.err" &
SIM_PID=$!
"$SRC/demo/lighttpd-conf.sh" "$ROOT" "$PORT" "$CGI" "$DEMO/www" "$BUILD/tools/qxprofile" >"$DEMO/lighttpd.conf"
# The browser console at the document root.
cp -R "$SRC/console/." "$DEMO/www/htdocs/" && rm -f "$DEMO/www/htdocs/CMakeLists.txt"
lighttpd -tt -f "$DEMO/lighttpd.conf" >/dev/null
lighttpd -D -f "$DEMO/lighttpd.conf" 2>"$DEMO/lighttpd.err" &
WEB_PID=$!

# Both up: the daemon's socket exists and the web server answers.
i=0
until [ -S "$ROOT/var/run/qxsocket" ] && curl -s -o /dev/null "http://127.0.0.1:$PORT/"; do
    i=$((i + 1))
    if [ $i -gt 100 ] || ! kill -0 "$WEB_PID" 2>/dev/null || ! kill -0 "$SIM_PID" 2>/dev/null; then
        echo "demo: the web server or the simulated daemon did not come up:" >&2
        cat "$DEMO/lighttpd.err" "$DEMO/www/log/error.log" "$DEMO/coresim.err" 2>/dev/null | tail -5 >&2
        echo "(port $PORT busy? try DEMO_PORT=8081 make demo)" >&2
        exit 1
    fi
    sleep 0.05
done

bold() { printf '\n\033[1m%s\033[0m\n' "$*"; }
n=0
# step TITLE CURL-ARGS...: prints the request as a command line and the answer.
step() {
    title=$1
    shift
    n=$((n + 1))
    bold "$n. $title"
    printf '$ curl'
    for a in "$@"; do
        case "$a" in
        *[!A-Za-z0-9_./:=@%?-]*) printf " '%s'" "$a" ;;
        *) printf ' %s' "$a" ;;
        esac
    done
    printf '\n'
    out="$DEMO/tour/$n.txt"
    curl -sS -i "$@" >"$out" || true
    # Status line, the program's own header lines, then the body.
    tr -d '\r' <"$out" | grep -v -i -E '^(date|server|accept-ranges|content-length):' |
        awk -v f="$out" 'length($0) > 1000 { $0 = substr($0, 1, 1000) " ... (" length($0) " bytes; all of it in " f ")" }
                         { print "  " $0 }'
    printf '\n'
}
md5() { printf '%s' "$1" | md5sum | cut -d' ' -f1; }

bold "Demo recorder: webcgi behind lighttpd at $URL"
echo "device root $ROOT (store seeded from demo/seed.txt, daemon replies from demo/scenario.txt)"

J='Content-Type: application/json'
JAR=$DEMO/cookies.txt
step "Without a session only the login page's routes answer: the user list is refused" "$URL/6070"
step "Log in as admin (the page sends the MD5 digest of the password \"admin\")" \
    -H "$J" -d "{\"userName\":\"admin\",\"md5\":\"$(md5 admin)\"}" "$URL/1000"
# The page keeps the answered session id in the "sessionId" cookie; curl
# keeps it in a cookie jar, sent with every request from here on.
SID=$(sed -n 's/.*"sessionId": "\([0-9]*\)".*/\1/p' "$DEMO/tour/$n.txt")
printf '# Netscape HTTP Cookie File\n127.0.0.1\tFALSE\t/\tFALSE\t0\tuserName\tadmin\n127.0.0.1\tFALSE\t/\tFALSE\t0\tsessionId\t%s\n' \
    "$SID" >"$JAR"
printf '  (session %s kept in the cookie jar %s)\n' "$SID" "$JAR"
step "List the user accounts" -b "$JAR" "$URL/6070"
step "Add an operator account \"nightshift\" (password night-2024)" -H "$J" -b "$JAR" \
    -d "{\"name\":\"nightshift\",\"password\":\"$(md5 night-2024)\",\"type\":1,\"permission\":511,\"remotePermission\":511,\"localliveview\":\"1111111100000000\",\"localplayback\":\"1111111100000000\",\"remoteliveview\":\"1111111100000000\",\"remoteplayback\":\"0000000000000000\",\"localLiveView\":1,\"localPlayback\":1,\"remoteLiveView\":1}" \
    "$URL/6071"
step "Log in as the new account" \
    -H "$J" -d "{\"userName\":\"nightshift\",\"md5\":\"$(md5 night-2024)\"}" "$URL/1000"
step "List the disks (live state from the core daemon, network disks from the store)" -b "$JAR" "$URL/6100"
step "Disk health: the S.M.A.R.T. self-evaluation of the disk in slot 1" -H "$J" -b "$JAR" \
    -d '{"num":1,"port":[1]}' "$URL/6206"
step "List the cameras" -b "$JAR" "$URL/2001"
step "Search the network for ONVIF cameras not yet bound (the daemon lists what it found)" -H "$J" -b "$JAR" \
    -d '{"protocol":0,"nic":"eth0"}' "$URL/2006"
step "Read the stream settings of the first camera (the camera's offer and current settings)" -H "$J" -b "$JAR" \
    -d '{"chnid":0}' "$URL/2009"
step "Read the image display settings of the first camera (kept by the camera)" -H "$J" -b "$JAR" \
    -d '{"id":0}' "$URL/2021"
step "Turn its mirror on (the camera answers whether it took the change)" -H "$J" -b "$JAR" \
    -d '{"id":0,"colorkiller":0,"modestarthour":18,"modestophour":6,"mirctrl":1,"localdisplay":1}' "$URL/2022"
step "Read one web parameter of the first camera (passed through the core daemon)" -H "$J" -b "$JAR" \
    -d '{"id":0,"pagename":"video","httpname":"image.cgi","key":"brightness"}' "$URL/2023"
step "Set that parameter to 60" -H "$J" -b "$JAR" \
    -d '{"id":0,"pagename":"video","httpname":"image.cgi","key":"brightness","value":"60"}' "$URL/2024"
step "Read the motion settings of the second channel (chnid 1, \"Car park\")" -H "$J" -b "$JAR" -d '{"chnid":1}' "$URL/6010"
step "Change them: more sensitive, record channels 2 and 3, trigger alarm output 1" -H "$J" -b "$JAR" \
    -d '{"camId":1,"enable":1,"sensitivity":6,"triChannels":"0110000000000000","triAlarms":1,"interval":20,"motionTable":"00ff00ff00ff00ff00ff00ff00ff00ff00ff00ff00ff","enableQX":0}' \
    "$URL/6012"
step "Read them back (GET form: the page sends the JSON in the query)" -g -b "$JAR" "$URL/6010?{%22chnid%22:1}"
step "Store PTZ tour 1 of the first camera: presets 1 and 2, ten seconds each" -H "$J" -b "$JAR" \
    -d '{"chn":0,"tourid":1,"rowsize":2,"path":[{"preset":1,"speed":4,"time":10},{"preset":2,"speed":4,"time":10}]}' "$URL/6055"
step "Search the recordings of channel 0 on 1 March (the daemon lists the sections and a session id)" \
    -H "$J" -b "$JAR" -d '{"channelId":0,"sid":-1,"streamType":0,"time":"2024-03-01 00:00:00","endTime":"2024-03-01 23:59:59"}' \
    "$URL/4000"
step "Open playback of that session at 08:00 (the answer carries its stream source)" -H "$J" -b "$JAR" \
    -d '{"channelId":0,"sid":21,"startTime":"2024-03-01 00:00:00","endTime":"2024-03-01 23:59:59","playTime":"2024-03-01 08:00:00"}' \
    "$URL/4001"
n=$((n + 1))
bold "$n. Download two seconds of channel 0 as an AVI file (the daemon streams it in pieces)"
printf '$ curl -H %s -b %s -d %s -o recording.avi %s\n' "'$J'" "$JAR" \
    "'{\"id\":0,\"streamType\":0,\"startTime\":\"2024-03-01T08:00:00Z\",\"endTime\":\"2024-03-01T08:00:02Z\"}'" "$URL/4013"
curl -sS -D "$DEMO/tour/$n.txt" -o "$DEMO/recording.avi" -H "$J" -b "$JAR" \
    -d '{"id":0,"streamType":0,"startTime":"2024-03-01T08:00:00Z","endTime":"2024-03-01T08:00:02Z"}' "$URL/4013" || true
tr -d '\r' <"$DEMO/tour/$n.txt" | grep -v -i -E '^(date|server|accept-ranges|content-length|transfer-encoding):' | sed 's/^/  /'
printf '  (%s bytes)\n' "$(wc -c <"$DEMO/recording.avi")"
if command -v ffprobe >/dev/null; then
    ffprobe -v error -count_packets -select_streams v \
        -show_entries stream=codec_name,width,height,nb_read_packets -of default=nw=1 "$DEMO/recording.avi" |
        tr '\n' ' ' | sed 's/^/  ffprobe: /; s/$/\n/'
fi
printf '  play it: ffplay %s (or mpv, vlc)\n\n' "$DEMO/recording.avi"
step "List the recorder's alarm outputs" -b "$JAR" "$URL/6020"
step "Read the alarm inputs of a camera (live state from the daemon, names from the store)" -H "$J" -b "$JAR" \
    -d '{"chnid":2}' "$URL/6024"
step "Start a packet capture of eth0 (here the loopback interface) onto the disk at /mnt/sda1 (tcpdump, ended by a watchdog after 300 s)" \
    -H "$J" -b "$JAR" -d '{"ip":"","port":"","nic":"eth0","mntPath":"/mnt/sda1"}' "$URL/8005"
capture=$(sed -n 's/.*"fileName": "\(ravevo-[0-9]*\)".*/\1/p' "$DEMO/tour/$n.txt")
step "Export the configuration (the profile tool writes it to /tmp)" -b "$JAR" "$URL/1007"
n=$((n + 1))
bold "$n. Download the exported file (headers shown, the file saved)"
printf '$ curl -b %s -o nvr_config.bin %s\n' "$JAR" "$URL/1013"
curl -sS -D "$DEMO/tour/$n.txt" -o "$DEMO/nvr_config.bin" -b "$JAR" "$URL/1013" || true
tr -d '\r' <"$DEMO/tour/$n.txt" | grep -v -i -E '^(date|server|accept-ranges|content-length):' | sed 's/^/  /'
printf '  (%s bytes)\n\n' "$(wc -c <"$DEMO/nvr_config.bin")"
n=$((n + 1))
bold "$n. Stop the capture and download what it recorded (one tar archive, listed with tar -tf)"
printf '$ curl -b %s %s\n' "$JAR" "$URL/8006"
curl -sS -b "$JAR" "$URL/8006" | sed 's/^/  /'
printf '\n$ curl -b %s -o packet.tar %s\n' "$JAR" "$URL/8007?/mnt/sda1/$capture"
sleep 0.5
curl -sS -D "$DEMO/tour/$n.txt" -o "$DEMO/packet.tar" -b "$JAR" "$URL/8007?/mnt/sda1/$capture" || true
tr -d '\r' <"$DEMO/tour/$n.txt" | grep -v -i -E '^(date|server|accept-ranges|content-length):' | sed 's/^/  /'
printf '$ tar -tvf packet.tar\n'
tar -tvf "$DEMO/packet.tar" 2>&1 | sed 's/^/  /' || true
printf '\n'
step "Import it again with a multipart upload, as a Windows browser names it" -b "$JAR" \
    -F "file=@$DEMO/nvr_config.bin;filename=C:\\Users\\demo\\Documents\\nvr_config.bin" "$URL/1008"

bold "Requests the simulated core daemon received (code, payload bytes)"
sed -n 's/.*"code":\([0-9-]*\),"seq":[0-9]*,"size":\([0-9]*\).*/\1 \2/p' "$DEMO/daemon-requests.jsonl" |
    while read -r code size; do
        case $code in
        3485) what="operation log entry" ;;
        3505) what="user accounts changed" ;;
        3433) what="disk list (answered)" ;;
        3201) what="camera list (answered)" ;;
        3200) what="camera search (answered)" ;;
        3204) what="stream settings of a camera (answered)" ;;
        3403) what="S.M.A.R.T. self-evaluation (answered)" ;;
        1403) what="motion settings of a channel changed" ;;
        3207) what="detection grid for the camera" ;;
        3212) what="camera-side motion mode" ;;
        3209) what="camera motion schedule" ;;
        1159) what="recording search (answered)" ;;
        1162) what="open playback (answered)" ;;
        3502) what="session source address (answered)" ;;
        1173) what="recording download (streamed in chunks)" ;;
        *) what="" ;;
        esac
        printf '  %5s  %4s bytes  %s\n' "$code" "$size" "$what"
    done

cat <<EOF

$(printf '\033[1m')Send requests by hand$(printf '\033[0m') (the server keeps running):
  curl -i -b $JAR $URL/6100
  curl -i -b $JAR -H '$J' -d '{"chnid":0}' $URL/6010
  curl -i -d '{"userName":"admin","md5":"$(md5 admin)"}' -H '$J' $URL/1000
  curl -i -b $JAR -H '$J' -d '{"language":"en","mainType":4,"subTypeArr":[10],"startTime":"2025-03-01 00:00:00","endTime":"2025-03-02 00:00:00","curPageNum":1,"chnMask":"1111","searchNoChn":1}' $URL/1002
Routes: make routes. Files:
  config store   $ROOT/mnt/nand/app/qxdb.db   ($BUILD/tools/qxdbdump/qxdbdump FILE)
  daemon log     $DEMO/daemon-requests.jsonl
  web server     $DEMO/lighttpd.conf, $DEMO/www/log/
  developer log  $ROOT/mnt/nand/cgi_log.txt
EOF

if [ "${DEMO_ONESHOT:-0}" = 1 ]; then
    echo "DEMO_ONESHOT=1: stopping."
    exit 0
fi
echo "Serving on $URL until Ctrl-C; the browser console (docs/console.md) logs in as admin, password admin:"
echo "open http://127.0.0.1:$PORT/"
wait "$WEB_PID" || true
echo "the web server stopped"
