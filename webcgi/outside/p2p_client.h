// Client side of the P2P cloud service, as far as the recorder's link test
// uses it: the device's key file, and blocks sent to and read from a
// connected P2P server.
//
// The device has one RSA key pair (2048 bits, a PEM file made once and kept;
// the P2P server knows the public half from the device's registration).
// A block sent sealed is cut into pieces of at most key size - 11 bytes and
// each piece is RSA-transformed with the private key (PKCS #1 v1.5, type 1),
// so the server recovers it with the device's public key and knows where it
// came from. Sealing authenticates; it does not hide the content. Headers
// and the server's answers travel as they are.
//
// Paths are device paths (put under NVR_ROOT). Not thread-safe: one key is
// current per process.
#pragma once

// Makes the key file unless it already holds a usable key. 0, or -1.
int p2p_create_keyfile(const char *path);

// Loads the key file as the current key. 0, or -1 (no key is then current).
int p2p_cli_switch_keyfile(const char *path);

// The size of `size` bytes once sealed with the current key; -1 without a
// key or for a negative size.
int rsa_cal_ensize(int size);

// Sends the block on the connected socket, sealed when `seal` is 1. The
// number of bytes written (the sealed size when sealed), or -1.
int p2p_send(int fd, const void *data, int size, int seal);

// Reads exactly `size` bytes. `size`, or -1 (connection closed, timeout,
// error).
int p2p_recv(int fd, void *buf, int size);
