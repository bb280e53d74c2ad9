// libcrypto for image signatures, loaded when an image is first checked or
// signed. A recorder without keys never needs it, so `update` keeps
// starting (and working) where the library is missing; with keys installed
// a missing library refuses every image.
#pragma once

#include <openssl/evp.h>
#include <openssl/pem.h>

#define UPFW_CRYPTO_FUNCTIONS(F)                                                                                   \
    F(EVP_MD_CTX_new)                                                                                              \
    F(EVP_MD_CTX_free)                                                                                             \
    F(EVP_sha256)                                                                                                  \
    F(EVP_Digest)                                                                                                  \
    F(EVP_DigestInit_ex)                                                                                           \
    F(EVP_DigestUpdate)                                                                                            \
    F(EVP_DigestFinal_ex)                                                                                          \
    F(EVP_DigestVerifyInit)                                                                                        \
    F(EVP_DigestVerify)                                                                                            \
    F(EVP_DigestSignInit)                                                                                          \
    F(EVP_DigestSign)                                                                                              \
    F(EVP_PKEY_is_a)                                                                                               \
    F(EVP_PKEY_get_raw_public_key)                                                                                 \
    F(EVP_PKEY_free)                                                                                               \
    F(PEM_read_PUBKEY)                                                                                             \
    F(PEM_read_PrivateKey)

struct UpfwCrypto {
#define UPFW_CRYPTO_MEMBER(name) decltype(&::name) name;
    UPFW_CRYPTO_FUNCTIONS(UPFW_CRYPTO_MEMBER)
#undef UPFW_CRYPTO_MEMBER
};

// The loaded library, or nullptr when it or one of its functions is missing.
const UpfwCrypto *upfw_crypto();
// The library's run-time name, for messages.
const char *upfw_crypto_name();
