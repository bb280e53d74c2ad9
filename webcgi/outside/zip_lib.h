// libzip, loaded by the one route that reads archives (the customisation
// package), for the same reason libcrypto is: every other request would pay
// for loading and relocating it (and the compressors it brings) at start.
#pragma once

#include <zip.h>

#define NVR_ZIP_FUNCTIONS(F)                                                                                       \
    F(zip_error_init)                                                                                              \
    F(zip_error_fini)                                                                                              \
    F(zip_source_buffer_create)                                                                                    \
    F(zip_source_free)                                                                                             \
    F(zip_open_from_source)                                                                                        \
    F(zip_discard)                                                                                                 \
    F(zip_get_num_entries)                                                                                         \
    F(zip_get_name)                                                                                                \
    F(zip_stat_index)                                                                                              \
    F(zip_file_get_external_attributes)                                                                            \
    F(zip_file_extra_fields_count)                                                                                 \
    F(zip_file_extra_field_get)                                                                                    \
    F(zip_fopen_index)                                                                                             \
    F(zip_fread)                                                                                                   \
    F(zip_fclose)

// The functions, typed as the header declares them.
struct ZipLib {
#define NVR_ZIP_MEMBER(name) decltype(&::name) name;
    NVR_ZIP_FUNCTIONS(NVR_ZIP_MEMBER)
#undef NVR_ZIP_MEMBER
};

// The loaded library, or nullptr when it or one of its functions is missing;
// the caller then refuses the archive.
const ZipLib *zip_lib();
