#!/bin/sh
# Runs the browser test of the console with a Python that has Debian's
# selenium (a Python of its own first on PATH may not). Skipped (77) when
# chromium, its driver, selenium or lighttpd is missing.
PATH=$PATH:/usr/sbin:/sbin
for tool in chromium chromedriver lighttpd; do
    command -v $tool >/dev/null || { echo "SKIP: $tool is needed (scripts/install-deps.sh)"; exit 77; }
done
for py in /usr/bin/python3 python3; do
    if "$py" -c 'import selenium' 2>/dev/null; then
        exec "$py" "$(dirname "$0")/console_test.py" "$@"
    fi
done
echo "SKIP: python3-selenium is needed (scripts/install-deps.sh)"
exit 77
