// mkupfw: builds and signs upgrade images on the build machine.
//
//   mkupfw [-k PRIVATE-KEY]          build the image from the build table;
//                                    with -k it is signed as well
//   mkupfw -k PRIVATE-KEY -s IMAGE   sign an existing image in place
//
// The key is an Ed25519 private key in PEM form (openssl genpkey -algorithm
// ed25519). Absolute image and payload paths are taken under NVR_ROOT, as
// the update tool takes them; the key path is used as given.
#include "image.h"
#include "nvr_root.h"
#include "upfw_sig.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

void usage()
{
    fprintf(stderr, "Usage:\n  mkupfw [-k PRIVATE-KEY]\n  mkupfw -k PRIVATE-KEY -s IMAGE\n");
}

} // namespace

int main(int argc, char *argv[])
{
    const char *key = nullptr, *sign = nullptr;
    int c;
    while ((c = getopt(argc, argv, "k:s:h")) != -1) {
        switch (c) {
        case 'k': key = optarg; break;
        case 's': sign = optarg; break;
        default: usage(); return 2;
        }
    }
    if (optind != argc || (sign && !key)) {
        usage();
        return 2;
    }
    if (sign)
        return UPFW_sign_img(sign, key) == 0 ? 0 : 1;
    if (UPFW_creat_img() != 0)
        return 1;
    if (key && UPFW_sign_img(UPFW_CREATE_OUTPUT, key) != 0) {
        // An unsigned image where a signed one was asked for must not be
        // mistaken for the real thing.
        unlink(nvr_path(UPFW_CREATE_OUTPUT).c_str());
        fprintf(stderr, "%s removed\n", UPFW_CREATE_OUTPUT);
        return 1;
    }
    return 0;
}
