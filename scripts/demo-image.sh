#!/bin/sh
# Part of make demo: a signed upgrade image in the demo root and the public
# key it is checked with. The key pair is made afresh on every run; the
# private key stays in the build tree (DEMO/keys), never in the root.
#   demo-image.sh BUILD ROOT DEMO
set -eu
BUILD=$1 ROOT=$2 DEMO=$3
MKUPFW="$BUILD/tools/mkupfw/mkupfw"
[ -x "$MKUPFW" ] || { echo "demo: $MKUPFW is missing" >&2; exit 1; }

mkdir -p "$DEMO/keys" "$ROOT/etc/update/keys"
openssl genpkey -algorithm ed25519 -out "$DEMO/keys/demo.key" 2>/dev/null
openssl pkey -in "$DEMO/keys/demo.key" -pubout -out "$ROOT/etc/update/keys/demo.pem"

# The build table's payloads: small stand-ins, and our own update program.
FW="$ROOT/share/qxhn/targets/hi3536c/firmware"
SRC="$ROOT/share/qxhn/src/boards/hi3536c/firmware"
mkdir -p "$FW" "$SRC" "$ROOT/dev/shm"
for f in uboot_512M uboot_1024M uImage ubifs boot.jpg; do
    printf 'demo %s payload\n' "$f" >"$FW/$f"
done
cp "$BUILD/update/update" "$SRC/update"
NVR_ROOT="$ROOT" "$MKUPFW" -k "$DEMO/keys/demo.key" >/dev/null
mv "$SRC/update_IMG" "$ROOT/dev/shm/updateFM.bin"
rm -rf "$ROOT/share"
