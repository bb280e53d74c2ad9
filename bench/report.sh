#!/bin/sh
# Writes docs/performance.md (to standard output) from the files bench.sh
# leaves in its work directory.
#
#   bench/report.sh WORKDIR ARM(0|1)
set -eu
SRC=$(cd "$(dirname "$0")/.." && pwd)
W=$1 ARM=$2
ms() { awk -v v="$1" 'BEGIN { printf "%.2f", v / 1000 }'; }
floor_ms() { ms "$(sed -n "$2p" "$W/$1.txt" | cut -d'|' -f3)"; }
CPU=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)
ROWS=$(wc -l <"$W/rows.txt" | tr -d ' ')

# Every line: answer bytes|note, in the order of host.txt after its floors.
awk -F'|' '{ print $7 }' "$W/rows.txt" | paste -d'|' "$W/answer-bytes.txt" - >"$W/notes.txt"

# summary LABEL: the goals met, the lines that miss theirs, the worst ten.
summary() {
    label=$1
    awk -F'|' '{ n[$2]++; if ($7 == "met") m[$2]++ }
        END { for (k in n) printf "%s %d %d\n", k, m[k] + 0, n[k] }' "$W/$label-ratios.txt" | sort >"$W/$label-goals.txt"
    while read -r kind met all; do
        case $kind in
        fixed) what="fixed-answer lines within 1.2 times the store-and-JSON floor" ;;
        read) what="read lines within 1.5 times the store-and-JSON floor" ;;
        write) what="write lines within 1.5 times the store-write floor" ;;
        copy) what="copy lines within 2.5 times the store-write floor" ;;
        esac
        echo "- $met of $all $what"
    done <"$W/$label-goals.txt"
    missed=$(paste -d'|' "$W/$label-ratios.txt" "$W/notes.txt" | awk -F'|' '$7 != "met" {
        printf "  - \"%s\" (%s) %.2f against %.1f, answer %d bytes%s\n", $1, $2, $5, $6, $9, ($10 != "" ? ": " $10 : "") }')
    if [ -n "$missed" ] && [ "$label" = host ]; then
        echo "- missed:"
        echo "$missed"
    fi
    echo
    echo "The ten highest ratios:"
    echo
    echo "| route | kind | median ms | floor | × floor | goal |"
    echo "|---|---|---:|---|---:|---:|"
    sort -t'|' -k5,5 -g -r "$W/$label-ratios.txt" | head -10 | awk -F'|' '{
        printf "| %s | %s | %.2f | %s | %.2f | %.1f |\n", $1, $2, $3 / 1000, $4, $5, $6 }'
}

echo "# Performance"
echo
echo "What one request costs, measured by \`make bench\` (\`bench/bench.sh\`) in one run."
echo "Every route of the table is started with its request from \`bench/routes/\`"
echo "($ROWS lines) and set against floor programs built in the same run with the"
echo "same compiler and flags: a CGI program that prints a fixed answer (the cost"
echo "of starting a process), one that opens the SQLite store, reads one value and"
echo "answers with a json-c object (what a route that reads does at least), and"
echo "one that opens the store read-write and writes one row in one transaction"
echo "(what every safe store write costs, syncs included). Lines of kind \`fixed\`"
echo "and \`read\` are held against the store-and-JSON floor, \`write\` and \`copy\`"
echo "against the store-write floor. A \`fixed\` line still loads the store and"
echo "JSON libraries that every webcgi start loads; its ratio to the bare"
echo "fixed-answer floor is in the last table."
echo
echo "## Machine"
echo
echo "- CPU: ${CPU:-unknown}, $(nproc) logical CPUs online"
echo "- memory: $(awk '/MemTotal/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo)"
echo "- system: $(. /etc/os-release && echo "$PRETTY_NAME"), kernel $(uname -r)"
echo "- compiler: $(cc --version | head -1); release build \`-O3\`, floors the same"
if [ "$ARM" = 1 ]; then
    echo "- board build: $(arm-linux-gnueabihf-gcc --version | head -1), \`-O2\` and the board's flags, floors the same; run under $(qemu-arm --version | head -1)"
fi
echo "- web server: $(lighttpd -v 2>&1 | head -1 | cut -d' ' -f1); load generator: $(wrk -v 2>&1 | head -1 | cut -d' ' -f1-2)"
echo "- load average when the run ended: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "- date: $(date -u '+%Y-%m-%d %H:%M UTC')"
echo
echo "## Summary"
echo
echo "Started directly on this machine (median of each line's starts):"
echo
summary host
echo
if [ "$ARM" = 1 ]; then
    echo "The board's build under qemu (user-mode emulation: every figure is many"
    echo "times the board's, the ratios are what compares):"
    echo
    summary arm
    echo
    echo "Every line's ratio under qemu is in the last table."
    echo
fi
echo "Through lighttpd, store routes against their floor's requests per second"
echo "(goal 0.8 or better):"
echo
awk -F'|' -v n="$(echo "${BENCH_CONCURRENCY:-1 4 16}" | wc -w)" '
    NR == 1 { for (k = 0; k < n; k++) store[k] = $(2 + 2 * k); next }
    NR == 2 { for (k = 0; k < n; k++) write[k] = $(2 + 2 * k); next }
    {
        low = 0
        for (k = 0; k < n; k++) {
            f = ($1 ~ /\((write|copy)\)/) ? write[k] : store[k]
            r = f > 0 ? $(2 + 2 * k) / f : 0
            if (k == 0 || r < low) low = r
        }
        printf "- %s: %.2f at worst (%s)\n", $1, low, (low >= 0.8 ? "met" : "missed")
    }' "$W/served.txt"
echo
echo "## Floors"
echo
if [ "$ARM" = 1 ]; then
    echo "| floor | this machine, median ms | board build under qemu, median ms |"
    echo "|---|---:|---:|"
    for i in 1 2 3; do
        echo "| $(sed -n "${i}p" "$W/host.txt" | cut -d'|' -f1 | sed 's/^floor: //') | $(floor_ms host $i) | $(floor_ms arm $i) |"
    done
else
    echo "| floor | median ms |"
    echo "|---|---:|"
    for i in 1 2 3; do
        echo "| $(sed -n "${i}p" "$W/host.txt" | cut -d'|' -f1 | sed 's/^floor: //') | $(floor_ms host $i) |"
    done
fi
echo
echo "## Through lighttpd (requests per second, wrk, ${BENCH_SECONDS:-3} s each)"
echo
echo "Writes alternate between two values so that every request really writes."
echo
head="| program |"
rule="|---|"
for c in ${BENCH_CONCURRENCY:-1 4 16}; do
    head="$head $c conn. | × floor |"
    rule="$rule---:|---:|"
done
echo "$head"
echo "$rule"
awk -F'|' -v n="$(echo "${BENCH_CONCURRENCY:-1 4 16}" | wc -w)" '
    NR == 1 { for (k = 0; k < n; k++) store[k] = $(2 + 2 * k) }
    NR == 2 { for (k = 0; k < n; k++) write[k] = $(2 + 2 * k) }
    {
        row = "| " $1 " |"
        for (k = 0; k < n; k++) {
            f = ($1 ~ /\((write|copy)\)/ || $1 ~ /store write/) ? write[k] : store[k]
            rps = $(2 + 2 * k); bad = $(3 + 2 * k)
            row = row sprintf(" %.0f%s | %.2f |", rps, bad > 0 ? " (" bad " not 2xx)" : "", f > 0 ? rps / f : 0)
        }
        print row
    }' "$W/served.txt"
echo
echo "## Sizes and shared libraries"
echo
echo "Stripped programs as \`make install\` lays them out; the budget is"
echo "\`bench/size-budget.txt\`, checked by the \`size_budget\` test of every build."
echo
budget() { awk -v p="$1" -v a="$2" '!/^#/ && $1 == p { print (a == "arm" ? $2 : $3) }' "$SRC/bench/size-budget.txt"; }
for label in host arm; do
    [ -f "$W/$label-sizes.txt" ] || continue
    [ "$label" = arm ] && echo "Board build (armhf):" || echo "This machine (x86-64, release build):"
    echo
    echo "| program | bytes | budget | shared libraries (readelf -d) |"
    echo "|---|---:|---:|---|"
    while IFS='|' read -r prog bytes libs; do
        echo "| $prog | $bytes | $(budget "$prog" "$label") | $libs |"
    done <"$W/$label-sizes.txt"
    echo
done
if [ -f "$W/full-recorder.txt" ]; then
    echo "## Store writes"
    echo
    echo "Every write and copy line once, in turn, on one device root (\`bench/full-recorder.sh\`,"
    echo "also the \`full_recorder\` test): bytes each request wrote to the store and its"
    echo "journal, beside its median time from the table below."
    echo
    awk '$1 ~ /^(store_|written_|export)/ {
        if ($1 == "store_start") printf "- store before: %d bytes\n", $2
        if ($1 == "store_full") printf "- store after every line: %d bytes (budget 4194304)\n", $2
        if ($1 == "written_total") printf "- written by all lines: %d bytes\n", $2
        if ($1 == "written_largest") printf "- largest request: %d bytes, %s %s (budget 1048576)\n", $2, $3, $4
        if ($1 == "export") printf "- configuration export of that store: %d bytes (budget 2097152)\n", $2
    }' "$W/full-recorder.txt"
    echo
    echo "| line | route | kind | bytes written | ms |"
    echo "|---|---|---|---:|---:|"
    awk -F'|' 'NR == FNR { ms[$1] = $3 / 1000; next }
        NF == 1 && split($0, f, " ") == 4 && f[1] ~ /[.]txt:[0-9]+$/ { printf "| %s | %s | %s | %d | %.2f |\n", f[1], f[2], f[3], f[4], ms[f[2]] }' \
        "$W/host-ratios.txt" "$W/full-recorder.txt" | sort -t'|' -k5,5 -g -r
    echo
fi
[ -f "$SRC/bench/download.md" ] && cat "$SRC/bench/download.md" && echo
cat "$SRC/bench/notes.md"
echo
echo "## Every route"
echo
echo "Sorted by the ratio to the floor on this machine. ms: median of the"
echo "line's starts; × plain: against the fixed-answer floor (process start only)."
echo
if [ "$ARM" = 1 ]; then
    echo "| route | kind | ms | × floor | goal | × plain | qemu ms | qemu × floor | answer bytes | note |"
    echo "|---|---|---:|---:|---:|---:|---:|---:|---:|---|"
    paste -d'|' "$W/host-ratios.txt" "$W/arm-ratios.txt" "$W/notes.txt"
else
    echo "| route | kind | ms | × floor | goal | × plain | answer bytes | note |"
    echo "|---|---|---:|---:|---:|---:|---:|---|"
    paste -d'|' "$W/host-ratios.txt" "$W/notes.txt"
fi | sort -t'|' -k5,5 -g -r | awk -F'|' -v arm="$ARM" '{
    if (arm == 1)
        printf "| %s | %s | %.2f | %.2f%s | %.1f | %.2f | %.2f | %.2f | %d | %s |\n", $1, $2, $3 / 1000, $5,
            ($7 == "met" ? "" : " (missed)"), $6, $8, $11 / 1000, $13, $17, $18
    else
        printf "| %s | %s | %.2f | %.2f%s | %.1f | %.2f | %d | %s |\n", $1, $2, $3 / 1000, $5,
            ($7 == "met" ? "" : " (missed)"), $6, $8, $9, $10
}'
