// Copies settings to channels 1-63 as one store transaction (run by
// store_tests, which kills it part-way through its writes): the motion
// email schedule and the motion record of every channel, both made from
// VALUE. Exits 0 when the copy was committed, 1 when it failed. With a
// second argument "full", no file of the process may grow past 2 KiB, as on
// a full flash: the copy must fail.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/resource.h>

#include "outside/qxdb.h"
#include "store_cut.h"

int main(int argc, char **argv)
{
    if (argc != 2 && !(argc == 3 && strcmp(argv[2], "full") == 0))
        return 2;
    int value = atoi(argv[1]);
    if (argc == 3) {
        signal(SIGXFSZ, SIG_IGN);    // a write past the limit fails instead
        struct rlimit lim = {2048, 2048};
        if (setrlimit(RLIMIT_FSIZE, &lim) != 0)
            return 2;
    }
    static ScheduleRecord s;
    static MotionRecord m;
    store_cut::settings(value, &s, &m);
    qxdb::Batch batch(CONFIG_DB_PATH);
    if (!batch.ok() || copy_motion_email_schedules(CONFIG_DB_PATH, &s, store_cut::kMask) != 0 ||
        copy_motions(CONFIG_DB_PATH, &m, store_cut::kMask) != 0)
        return 1;
    return batch.commit() ? 0 : 1;
}
