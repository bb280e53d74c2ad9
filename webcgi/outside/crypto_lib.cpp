/*
 * Loads libcrypto on first use and resolves each function listed in NVR_CRYPTO_FUNCTIONS into one
 * shared table, which is handed out only when the library and every listed symbol were found.
 */
#include "crypto_lib.h"

#include <dlfcn.h>
#include <pthread.h>

namespace {

CryptoLib g_lib;
bool g_loaded = false;
pthread_once_t g_once = PTHREAD_ONCE_INIT;

void load()
{
    // Never unloaded: the process is short and keys may still be in use.
    void *h = dlopen(NVR_CRYPTO_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!h)
        return;
    bool ok = true;
#define NVR_CRYPTO_LOAD(name)                                                                                      \
    g_lib.name = reinterpret_cast<decltype(&::name)>(dlsym(h, #name));                                            \
    ok = ok && g_lib.name;
    NVR_CRYPTO_FUNCTIONS(NVR_CRYPTO_LOAD)
#undef NVR_CRYPTO_LOAD
    g_loaded = ok;
}

} // namespace

const CryptoLib *crypto_lib()
{
    // Concurrent first callers wait for the single load, and a failed load is never tried again in
    // this process.
    pthread_once(&g_once, load);
    return g_loaded ? &g_lib : nullptr;
}
