/*
 * Opens the zip library once per process, on first use, and resolves each function of
 * NVR_ZIP_FUNCTIONS into g_lib.
 */
#include "zip_lib.h"

#include <dlfcn.h>
#include <pthread.h>

namespace {

// The run-time name of libzip 1.x (Debian's libzip4).
constexpr char kZipSoname[] = "libzip.so.4";

ZipLib g_lib;
bool g_loaded = false;
pthread_once_t g_once = PTHREAD_ONCE_INIT;

void load()
{
    void *h = dlopen(kZipSoname, RTLD_NOW | RTLD_LOCAL);
    if (!h)
        return;
    bool ok = true;
#define NVR_ZIP_LOAD(name)                                                                                         \
    g_lib.name = reinterpret_cast<decltype(&::name)>(dlsym(h, #name));                                            \
    ok = ok && g_lib.name;
    // ok stays true only if every symbol resolved.
    NVR_ZIP_FUNCTIONS(NVR_ZIP_LOAD)
#undef NVR_ZIP_LOAD
    g_loaded = ok;
}

} // namespace

const ZipLib *zip_lib()
{
    pthread_once(&g_once, load);
    return g_loaded ? &g_lib : nullptr;
}
