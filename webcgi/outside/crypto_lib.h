// libcrypto, loaded by the first request that needs it. Few routes do
// (certificate checks, the P2P key, the web's AES and Base64 codecs), and
// loading and relocating the library at every process start cost more than
// a light route's whole work.
#pragma once

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#define NVR_CRYPTO_FUNCTIONS(F)                                                                                    \
    F(EVP_ENCODE_CTX_new)                                                                                          \
    F(EVP_ENCODE_CTX_free)                                                                                         \
    F(EVP_DecodeInit)                                                                                              \
    F(EVP_DecodeUpdate)                                                                                            \
    F(EVP_DecodeFinal)                                                                                             \
    F(EVP_CIPHER_CTX_new)                                                                                          \
    F(EVP_CIPHER_CTX_free)                                                                                         \
    F(EVP_DecryptInit_ex)                                                                                          \
    F(EVP_DecryptUpdate)                                                                                           \
    F(EVP_DecryptFinal_ex)                                                                                         \
    F(EVP_aes_256_cbc)                                                                                             \
    F(EVP_PKEY_free)                                                                                               \
    F(EVP_PKEY_get_size)                                                                                           \
    F(EVP_PKEY_is_a)                                                                                               \
    F(EVP_PKEY_Q_keygen)                                                                                           \
    F(EVP_PKEY_CTX_new)                                                                                            \
    F(EVP_PKEY_CTX_free)                                                                                           \
    F(EVP_PKEY_CTX_set_rsa_padding)                                                                                \
    F(EVP_PKEY_sign_init)                                                                                          \
    F(EVP_PKEY_sign)                                                                                               \
    F(PEM_read_PrivateKey)                                                                                         \
    F(PEM_write_PrivateKey)                                                                                        \
    F(PEM_read_X509)                                                                                               \
    F(X509_free)

// The functions, typed as the headers declare them.
struct CryptoLib {
#define NVR_CRYPTO_MEMBER(name) decltype(&::name) name;
    NVR_CRYPTO_FUNCTIONS(NVR_CRYPTO_MEMBER)
#undef NVR_CRYPTO_MEMBER
};

// The loaded library, or nullptr when it or one of its functions is missing;
// the caller then fails the way it fails on any crypto error.
const CryptoLib *crypto_lib();
