// The one way a route makes, serves or removes a file. Other users of the
// recorder's network can put names into /tmp (uploads) and onto disks and
// shares (captures), so a route never writes through a name it finds in
// place, never serves what a link leads to, and removes only names of its
// own kind. Paths are device paths; each call puts them under NVR_ROOT.
#pragma once

#include <cstddef>
#include <cstdio>
#include <sys/types.h>

// Makes a new file, open for writing: fails when the name exists in any
// form (a file, a link, a directory). The descriptor, or -1.
int safe_create(const char *device_path, mode_t mode);

// Makes a new file under a fresh name "<prefix>XXXXXX" (mkstemp) and gives
// its device path. The descriptor, or -1.
int safe_create_fresh(const char *prefix, char *device_path, size_t size, mode_t mode);

// Writes the data to path through a fresh file beside it renamed into
// place, so that a link or file planted under the name is replaced, never
// written through. 0, or -1 (nothing left behind).
int safe_write_file(const char *device_path, const void *data, size_t size, mode_t mode);

// Creates the file when missing (a marker), without following a link. A
// regular file already there is kept. 0, or -1.
int safe_touch(const char *device_path, mode_t mode);

// Opens a regular file for reading, reached without following a link in
// its last part. The descriptor, or -1.
int safe_open_regular(const char *device_path);
// The same as a stdio stream ("rb").
FILE *safe_fopen_regular(const char *device_path);

// True when the device path names a regular file (a link is not followed).
bool safe_is_regular(const char *device_path);

// The name of "/tmp/<name>" when it is a plain name directly in /tmp, or
// nullptr.
const char *safe_tmp_name(const char *device_path);

// Names the recorder keeps in /tmp for itself (markers the pages and the
// core daemon trust, the request lock, work files, the intake's own
// temporaries, hidden names): no route serves, replaces or removes them on
// a request's word.
bool safe_reserved_tmp_name(const char *name);

// Removes a regular file (or a stray link) directly in /tmp whose name is
// not reserved and passes the route's own test of its names. 0 when
// removed, -1 when refused or not there.
int safe_remove_tmp(const char *device_path, bool (*own_name)(const char *name));

// Sets the modes of a directory tree: owner-only directories (0700) and
// files (0600); the names in public_files (a nullptr-ended list of file
// names) get 0644. Links are left alone and never followed. 0, or -1 when
// any entry could not be changed.
int safe_private_tree(const char *device_dir, const char *const *public_files);

// The upload of this request: the file the intake saved for it (its device
// path in cgiUploadFile), still a regular file. Routes that take an upload
// act only on that file, never on a path the request text merely names.
bool safe_is_upload(const char *device_path);
// Removes this request's upload; -1 when the path is not it.
int safe_remove_upload(const char *device_path);
