#!/bin/sh
# Fails when a route of the table has no request line in bench/routes/, has
# more than one, or a line names a route the table does not have.
#
#   bench/check-rows-cover.sh WEBCGI-ROUTES
set -eu
SRC=$(cd "$(dirname "$0")/.." && pwd)
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
"$1" | cut -f1 | sort >"$T/routes"
cat "$SRC"/bench/routes/*.txt | awk -F'|' '!/^[ \t]*(#|$)/ { print $1 }' | sort >"$T/lines"
rc=0
missing=$(comm -23 "$T/routes" "$T/lines")
unknown=$(comm -13 "$T/routes" "$T/lines" | sort -u)
twice=$(uniq -d "$T/lines")
[ -z "$missing" ] || { echo "routes without a request line:" $missing; rc=1; }
[ -z "$unknown" ] || { echo "lines for routes the table does not have:" $unknown; rc=1; }
[ -z "$twice" ] || { echo "routes with more than one line:" $twice; rc=1; }
[ $rc = 1 ] || echo "every route has one request line"
exit $rc
