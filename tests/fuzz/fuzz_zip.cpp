// The package reader and unpacker on arbitrary archives: whatever the
// archive says, nothing may appear outside the target directory, and a
// refused archive leaves the target as it was.
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <set>
#include <string>

#include "fuzz_common.h"
#include "nvr_root.h"
#include "web_utils/zip_unpack.h"

namespace {

std::set<std::string> names(const std::string &dir)
{
    std::set<std::string> out;
    if (DIR *d = opendir(dir.c_str())) {
        while (struct dirent *e = readdir(d))
            out.insert(e->d_name);
        closedir(d);
    }
    return out;
}

// Empties the target again between inputs.
void clear(const std::string &dir)
{
    nftw(dir.c_str(), [](const char *p, const struct stat *, int, struct FTW *f) {
        return f->level > 0 ? remove(p) : 0;
    }, 16, FTW_DEPTH | FTW_PHYS);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = (fuzz_scratch_root(), true);
    (void)ready;
    static const std::string root = nvr_root();
    static const std::string target = root + "/mnt/nand2";
    static const std::set<std::string> top = names(root), mnt = names(root + "/mnt");

    const ZipLimits limits{64, 1 << 20};
    ZipResult r = zip_unpack(data, size, "/mnt/nand2", limits);
    if (names(root) != top || names(root + "/mnt") != mnt)
        abort(); // written outside the target
    if (r != ZIP_UNPACKED && names(target).size() != 2)
        abort(); // a refused archive left something behind
    clear(target);
    return 0;
}
