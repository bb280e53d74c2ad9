#!/bin/sh
# Fails when a program that goes on the recorder, stripped, is larger than
# its budget in bench/size-budget.txt.
#
#   scripts/check-size-budget.sh STRIP ARCH BUDGET-FILE PROGRAM...
#
# ARCH picks the budget column: "arm" (the board) or anything else (this
# machine's x86-64 build).
set -eu
STRIP=$1 ARCH=$2 BUDGET=$3
shift 3
T=$(mktemp)
trap 'rm -f "$T"' EXIT
fails=0
for p in "$@"; do
    name=$(basename "$p")
    limit=$(awk -v p="$name" -v a="$ARCH" '!/^#/ && $1 == p { print (a == "arm" ? $2 : $3) }' "$BUDGET")
    [ -n "$limit" ] || { echo "$name: no budget in $BUDGET"; fails=$((fails + 1)); continue; }
    "$STRIP" -o "$T" "$p"
    size=$(wc -c <"$T" | tr -d ' ')
    if [ "$size" -gt "$limit" ]; then
        echo "$name: $size bytes stripped, over its budget of $limit"
        fails=$((fails + 1))
    else
        echo "$name: $size bytes stripped, budget $limit"
    fi
done
[ $fails = 0 ]
