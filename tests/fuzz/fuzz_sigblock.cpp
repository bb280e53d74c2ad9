// The image signature reader and check on arbitrary files, with a key
// installed (public half only; the seeds were signed with its private half,
// which is not kept). The first input byte chooses what the rest is: an
// image to check, or a file in the keys folder beside the real key.
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/stat.h>

#include "fuzz_common.h"
#include "nvr_root.h"
#include "upfw_sig.h"

namespace {

const char KEY[] = "-----BEGIN PUBLIC KEY-----\n"
                   "MCowBQYDK2VwAyEAgfOpxN00YBV6gzvbucoFK0Pu2fCZQA6tjbWZgSOEvrA=\n"
                   "-----END PUBLIC KEY-----\n";

void put(const char *path, const uint8_t *data, size_t size)
{
    FILE *f = fopen(nvr_path(path).c_str(), "wb");
    if (!f)
        abort();
    fwrite(data, 1, size, f);
    fclose(f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = [] {
        fuzz_scratch_root();
        for (const char *d : {"/etc", "/etc/update", "/etc/update/keys"})
            mkdir(nvr_path(d).c_str(), 0755);
        put("/etc/update/keys/vendor.pem", reinterpret_cast<const uint8_t *>(KEY), sizeof KEY - 1);
        return true;
    }();
    (void)ready;
    if (size == 0)
        return 0;
    upfw_sig_block b;
    upfw_sig_read(data + 1, size - 1, &b);
    upfw_key_id_text(b.key_id);
    if (data[0] & 1) {
        put("/etc/update/keys/other.pem", data + 1, size - 1);
        static const uint8_t empty_image[UPFW_HEADER_SIZE] = {};
        put("/dev/shm/updateFM.bin", empty_image, sizeof empty_image);
    } else {
        remove(nvr_path("/etc/update/keys/other.pem").c_str());
        put("/dev/shm/updateFM.bin", data + 1, size - 1);
    }
    upfw_sig_forget();
    upfw_check_signature("/dev/shm/updateFM.bin");
    return 0;
}
