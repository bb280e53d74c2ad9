# Sourced by the benchmark scripts: the device root every route request
# starts from, the simulated daemon, and one request line turned into a CGI
# environment and body (format: bench/routes/README.md).
#
# Needs SRC (the source tree), BUILD (a build with webcgi, coresim and
# demo_seed) and W (a scratch directory of the caller's).

RIG_ROOT=$W/root
RIG_PRISTINE=$W/pristine
RIG_SIM_PID=""

# The demo's store and files, plus the benchmark's own store lines.
rig_make_root() {
    rm -rf "$RIG_ROOT" "$RIG_PRISTINE"
    mkdir -p "$RIG_ROOT/mnt/nand/app" "$RIG_ROOT/mnt/nand2" "$RIG_ROOT/tmp" "$RIG_ROOT/var/run" \
        "$RIG_ROOT/dev/shm" "$RIG_ROOT/opt/app/trans" "$RIG_ROOT/usr/bin" "$RIG_ROOT/www" \
        "$RIG_ROOT/proc/net" "$RIG_ROOT/mnt/sda1"
    cat "$SRC/demo/seed.txt" "$SRC"/bench/routes/*.seed >"$W/seed.txt" 2>/dev/null || true
    NVR_ROOT="$RIG_ROOT" "$BUILD/tools/demo_seed/demo_seed" "$W/seed.txt" >/dev/null
    cp "$SRC/webcgi/outside/trans/en.txt" "$RIG_ROOT/opt/app/trans/"
    echo "lo 127.0.0.1" >"$RIG_ROOT/proc/net/if_inet4"
    # No tcpdump or killall under the root: a capture request must never
    # leave capture programs running behind the benchmark.
    # A configuration export of this very store, for the import line.
    mkdir -p "$W/data"
    NVR_ROOT="$RIG_ROOT" "$BUILD/tools/qxprofile/qxprofile" -e /tmp >/dev/null
    mv "$RIG_ROOT/tmp/nvr_config.bin" "$W/data/config-export.bin"
    rm -f "$RIG_ROOT/tmp/.export_down_file"
    # The plate list has its own store file, made by its first use: a
    # recorder in service has it, so the root starts with one plate in it.
    printf '{"cnt":1,"plate":[["white","BENCH01"]]}' |
        env NVR_ROOT="$RIG_ROOT" NVR_GATE=off REQUEST_METHOD=POST PATH_INFO=/6184 CONTENT_TYPE=application/json \
            "$BUILD/webcgi/webcgi" >/dev/null
    [ -f "$RIG_ROOT/mnt/nand/app/anpr.db" ] || { echo "bench: no plate list store" >&2; return 1; }
    cp -a "$RIG_ROOT" "$RIG_PRISTINE"
    rm -rf "$RIG_PRISTINE/var/run"
}

# The root as rig_make_root left it; the daemon's socket stays.
rig_restore_cmd() {
    echo "cd '$RIG_ROOT' && for d in * .[!.]*; do [ \"\$d\" = var ] || [ ! -e \"\$d\" ] || rm -rf \"\$d\"; done && cp -a '$RIG_PRISTINE'/. ."
}
rig_restore() {
    sh -c "$(rig_restore_cmd)"
}

# The demo's replies, delays removed, with the benchmark's in place of the
# demo's for the same request code.
rig_start_daemon() {
    cat "$SRC"/bench/routes/*.scenario >"$W/bench-scenario.txt" 2>/dev/null || true
    bench_codes=$(awk '!/^[ \t]*(#|$)/ { print $1 }' "$W/bench-scenario.txt" | sort -u | tr '\n' ' ')
    awk -v codes=" $bench_codes" '
        /^[ \t]*(#|$)/ { next }
        index(codes, " " $1 " ") == 0 { gsub(/ delay=[0-9]+/, ""); print }' "$SRC/demo/scenario.txt" >"$W/scenario.txt"
    grep -v '^[[:space:]]*\(#\|$\)' "$W/bench-scenario.txt" >>"$W/scenario.txt" || true
    cp "$SRC/demo/recording.h264" "$W/" 2>/dev/null || true
    (cd "$SRC/demo" && exec "$BUILD/tools/coresim/coresim" --root "$RIG_ROOT" --scenario "$W/scenario.txt" \
        --log "$W/daemon.jsonl" 2>"$W/coresim.err") &
    RIG_SIM_PID=$!
    i=0
    while [ ! -S "$RIG_ROOT/var/run/qxsocket" ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i + 1)); done
    [ -S "$RIG_ROOT/var/run/qxsocket" ] || { echo "bench: coresim did not start: $(cat "$W/coresim.err")" >&2; return 1; }
}
rig_stop_daemon() {
    [ -n "$RIG_SIM_PID" ] && { kill "$RIG_SIM_PID" 2>/dev/null || true; wait "$RIG_SIM_PID" 2>/dev/null || true; }
    RIG_SIM_PID=""
}

# All lines of the route files (or of the files given), comments dropped,
# each prefixed with its file and line number: FILE:LINE|PATH|KIND|...
rig_rows() {
    files=${*:-$SRC/bench/routes/*.txt}
    for f in $files; do
        awk -v f="$(basename "$f")" '!/^[ \t]*(#|$)/ { print f ":" NR "|" $0 }' "$f"
    done
}

# rig_prepare N METHOD REQUEST: writes $W/req/N.body (or nothing) and
# $W/req/N.env (the request variables, one NAME=VALUE per line).
rig_prepare() {
    n=$1 method=$2 request=$3
    mkdir -p "$W/req"
    body="$W/req/$n.body" envf="$W/req/$n.env"
    rm -f "$body"
    query="" ctype="" len=0 rmethod=$method
    case "$method" in
    GET) query=$request ;;
    POST)
        printf '%s' "$request" >"$body"
        ctype=application/json
        ;;
    UPLOAD)
        rmethod=POST
        query=${request%%#*}
        part=${request#*#}
        field=${part%%=*}
        rest=${part#*=}
        fname=${rest%%@*}
        data=$SRC/bench/routes/data/${rest#*@}
        [ -f "$W/data/${rest#*@}" ] && data=$W/data/${rest#*@}
        [ -f "$data" ] || { echo "bench: no upload data $data" >&2; return 1; }
        b=----benchboundary7Qe3
        {
            printf -- '--%s\r\nContent-Disposition: form-data; name="%s"; filename="%s"\r\n' "$b" "$field" "$fname"
            printf 'Content-Type: application/octet-stream\r\n\r\n'
            cat "$data"
            printf '\r\n--%s--\r\n' "$b"
        } >"$body"
        ctype="multipart/form-data; boundary=$b"
        ;;
    *) echo "bench: unknown method $method" >&2; return 1 ;;
    esac
    [ -f "$body" ] && len=$(wc -c <"$body" | tr -d ' ')
    {
        echo "REQUEST_METHOD=$rmethod"
        echo "QUERY_STRING=$query"
        echo "CONTENT_TYPE=$ctype"
        echo "CONTENT_LENGTH=$len"
    } >"$envf"
}

# rig_env N PATH COMMAND...: runs COMMAND in request N's CGI environment.
rig_env() {
    n=$1 path=$2
    shift 2
    envf="$W/req/$n.env"
    env NVR_ROOT="$RIG_ROOT" NVR_GATE=off PATH_INFO="$path" \
        REQUEST_METHOD="$(sed -n 's/^REQUEST_METHOD=//p' "$envf")" \
        QUERY_STRING="$(sed -n 's/^QUERY_STRING=//p' "$envf")" \
        CONTENT_TYPE="$(sed -n 's/^CONTENT_TYPE=//p' "$envf")" \
        CONTENT_LENGTH="$(sed -n 's/^CONTENT_LENGTH=//p' "$envf")" \
        HTTP_COOKIE="userName=admin" REMOTE_ADDR=127.0.0.1 HTTP_HOST=127.0.0.1 \
        SERVER_PROTOCOL=HTTP/1.1 GATEWAY_INTERFACE=CGI/1.1 \
        PATH="$BUILD/tools/qxprofile:$BUILD/tools/qxchip_update:/usr/local/bin:/usr/bin:/bin" "$@"
}

rig_body() {
    if [ -f "$W/req/$1.body" ]; then echo "$W/req/$1.body"; else echo -; fi
}

# rig_check CGI SIZES VERBOSE: every line of $W/rows.txt once, from a fresh
# root, checked against its kind and expected text ("(nothing)": an empty
# answer). Appends each answer's size to SIZES, prints "FAIL ..." for each
# wrong line (and "ok ..." when VERBOSE is 1), then "N lines, M failed".
# Status 1 when a line failed.
rig_check() {
    cgi=$1 sizes=$2 verbose=$3
    n=0 fails=0
    : >"$sizes"
    while IFS='|' read -r where path kind method request expect note; do
        n=$((n + 1))
        answer="$W/answer"
        : >"$answer"
        problem=""
        case "$kind" in fixed | read | write | copy) ;; *) problem="kind '$kind' is not fixed, read, write or copy" ;; esac
        [ -n "$problem" ] || [ -n "$expect" ] || problem="no expected text"
        if [ -z "$problem" ]; then
            rig_restore
            if rig_prepare "$n" "$method" "$request"; then
                rig_env "$n" "$path" "$cgi" <"$( [ -f "$W/req/$n.body" ] && echo "$W/req/$n.body" || echo /dev/null)" \
                    >"$answer" 2>/dev/null || true
                { [ "$expect" = "(nothing)" ] && [ ! -s "$answer" ]; } || grep -qF -- "$expect" "$answer" ||
                    problem="expected '$expect', answered: $(head -c 300 "$answer" | tr '\r\n' '  ')"
            else
                problem="the request cannot be made"
            fi
        fi
        wc -c <"$answer" | tr -d ' ' >>"$sizes"
        if [ -n "$problem" ]; then
            echo "FAIL $where $path: $problem"
            fails=$((fails + 1))
        elif [ "$verbose" = 1 ]; then
            echo "ok   $where $path: $(head -c 200 "$answer" | tr '\r\n' '  ')"
        fi
    done <"$W/rows.txt"
    echo "$n lines, $fails failed"
    [ $fails = 0 ]
}
