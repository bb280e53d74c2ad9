#include "upfw_crypto.h"

#include <dlfcn.h>

namespace {

UpfwCrypto g_lib;
int g_state = 0; // 0 not tried, 1 loaded, -1 missing

void load()
{
    // Never unloaded: keys stay in use until the process ends.
    void *h = dlopen(NVR_CRYPTO_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        g_state = -1;
        return;
    }
    bool ok = true;
#define UPFW_CRYPTO_LOAD(name)                                                                                     \
    g_lib.name = reinterpret_cast<decltype(&::name)>(dlsym(h, #name));                                            \
    ok = ok && g_lib.name;
    UPFW_CRYPTO_FUNCTIONS(UPFW_CRYPTO_LOAD)
#undef UPFW_CRYPTO_LOAD
    g_state = ok ? 1 : -1;
}

} // namespace

const UpfwCrypto *upfw_crypto()
{
    // update is single-threaded.
    if (g_state == 0)
        load();
    return g_state == 1 ? &g_lib : nullptr;
}

const char *upfw_crypto_name() { return NVR_CRYPTO_SONAME; }
