// Image signatures. The 88 bytes at header offset 1024, zero in an unsigned
// image, hold "UPFWSIG1", the signer's key id (first 8 bytes of the SHA-256
// of its raw 32-byte Ed25519 public key), the Ed25519 signature and 8 zero
// bytes. What is signed is the SHA-256 of the whole image file read with
// those 88 bytes zeroed. Readers that know nothing of it see reserved zeros
// and work as before.
//
// Public keys (PEM, as OpenSSL writes them) live in "/etc/update/keys/".
// With at least one there, only an image signed by one of them is extracted
// or applied; with none (no folder or an empty one) images are taken as
// they always were.
#pragma once

#include "image.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum {
    UPFW_SIG_OFFSET = 1024,
    UPFW_KEY_ID_SIZE = 8,
    UPFW_SIG_BYTES = 64,
    UPFW_DIGEST_SIZE = 32,
    UPFW_RAW_KEY_SIZE = 32,
};

#define UPFW_SIG_MAGIC "UPFWSIG1"
#define UPFW_KEYS_DIR "/etc/update/keys"

struct upfw_sig_block {
    char magic[8];                    // "UPFWSIG1", no zero byte
    uint8_t key_id[UPFW_KEY_ID_SIZE];
    uint8_t sig[UPFW_SIG_BYTES];
    uint8_t zero[8];
};
static_assert(sizeof(upfw_sig_block) == 88, "signature block is 88 bytes");
static_assert(offsetof(upfw_sig_block, key_id) == 8, "key id");
static_assert(offsetof(upfw_sig_block, sig) == 16, "signature");
static_assert(offsetof(upfw_sig_block, zero) == 80, "tail");
static_assert(offsetof(upfw_header, sig) == UPFW_SIG_OFFSET, "block in the header");

enum upfw_sig_state {
    UPFW_SIG_DAMAGED = -1, // neither zero nor a well-formed block
    UPFW_SIG_UNSIGNED = 0, // all zero
    UPFW_SIG_SIGNED = 1,
};

// The block of a header of len bytes (a short one has none: damaged).
upfw_sig_state upfw_sig_read(const void *header, size_t len, upfw_sig_block *out);

// 16 lower-case hex digits.
std::string upfw_key_id_text(const uint8_t *id);

struct upfw_key {
    std::string file;                  // recorder path, for messages
    uint8_t raw[UPFW_RAW_KEY_SIZE];
    uint8_t id[UPFW_KEY_ID_SIZE];
    void *pkey;                        // EVP_PKEY
};

struct upfw_keyring {
    std::vector<upfw_key> keys;
    upfw_keyring() = default;
    upfw_keyring(const upfw_keyring &) = delete;
    upfw_keyring &operator=(const upfw_keyring &) = delete;
    ~upfw_keyring();
};

// Loads the installed keys. 0 with an empty ring when none are installed,
// 0 with keys, -1 (after naming what could not be read) when the folder
// holds files but no readable key, or cannot be read at all.
int upfw_keys_load(upfw_keyring *ring);

// SHA-256 of the image open on fd with the block zeroed. 0 or -1.
int upfw_image_digest(int fd, uint8_t *digest);

// The check before an image is extracted or applied: 0 = go on, -1 =
// refused (the reason on standard error).
int upfw_check_signature(const char *path);

// Forgets the last image that passed: the next check reads the image again
// (tests and fuzzing rewrite one file faster than its times change).
void upfw_sig_forget();

// What a listing shows: the block's state, and what the installed keys say.
void upfw_list_signature(const char *path, const upfw_header *hdr);

// Signs the image at path (image path rules of the tool) in place with the
// Ed25519 private key in PEM file key_file. 0 or -1.
int UPFW_sign_img(const char *path, const char *key_file);
