// Watching the store's writes, for the tests and the benchmark.
//
// With neither variable below set, this does nothing and the store opens
// its files as usual. When one is set, the store files of the process are
// opened through a thin layer over SQLite's own file layer that counts the
// bytes written (database, journal and WAL alike):
//   NVR_STORE_IO_LOG=FILE   at exit, appends "BYTES WRITES\n" to FILE
//   NVR_STORE_KILL_AT=N     the process kills itself (SIGKILL) in place of
//                           its Nth write, as a power cut would stop it;
//   NVR_STORE_KILL_TORN=1   ... after writing the first half of that write
#pragma once

namespace qxdb {

// Puts the layer in place when a variable asks for it; once per process,
// before the first store file is opened.
void io_watch_install();

} // namespace qxdb
