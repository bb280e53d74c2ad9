// Named store calls: video-loss records and schedules, the stored privacy
// mask lists.
#include "outside/qxdb_video.h"

#include <cstring>

#include "outside/qxdb_store.h"

namespace {

// Maps store results to 0/-1; a missing row reads as zeros and still counts as success.
int32_t status(int rc)
{
    return rc < 0 ? -1 : 0;
}

// Read and write pair for one schedule kind, with the channel passed as the row key.
#define SCHEDULE_CALLS(name, kind)                                                              \
    int32_t read_##name##_schedule(const char *path, ScheduleRecord *s, int32_t chn)            \
    {                                                                                           \
        return status(qxdb::read(path, qxdb::kind, chn, s));                                    \
    }                                                                                           \
    int32_t write_##name##_schedule(const char *path, const ScheduleRecord *s, int32_t chn)     \
    {                                                                                           \
        return status(qxdb::write_at(path, qxdb::kind, chn, s));                                \
    }

// Copies one schedule to each masked channel in the kind's key range; the default fix sets each
// copy's key member.
#define SCHEDULE_COPY(name, kind)                                                               \
    int32_t copy_##name##_schedules(const char *path, const ScheduleRecord *s, uint64_t mask)   \
    {                                                                                           \
        return status(qxdb::copy(path, qxdb::kind, s, mask));                                   \
    }

} // namespace

int32_t read_video_lost(const char *path, VideoLostRecord *r, int32_t chn)
{
    return status(qxdb::read(path, qxdb::kVideoLost, chn, r));
}

int32_t read_video_losts(const char *path, VideoLostRecord *r, int32_t capacity, int32_t *count)
{
    return status(qxdb::read_all(path, qxdb::kVideoLost, r, capacity, count));
}

int32_t write_video_lost(const char *path, const VideoLostRecord *r)
{
    return status(qxdb::write(path, qxdb::kVideoLost, r));
}

int32_t write_video_losts(const char *path, const VideoLostRecord *r, int32_t count)
{
    // A null array is refused even when count is 0.
    if (!r || count < 0)
        return -1;
    // An early return leaves the batch uncommitted, so a failed record undoes the ones written
    // before it.
    qxdb::Batch batch(path);
    if (!batch.ok())
        return -1;
    for (int32_t i = 0; i < count; i++)
        if (qxdb::write(path, qxdb::kVideoLost, &r[i]) < 0)
            return -1;
    return batch.commit() ? 0 : -1;
}

int32_t copy_video_losts(const char *path, const VideoLostRecord *r, uint64_t mask)
{
    return status(qxdb::copy(path, qxdb::kVideoLost, r, mask));
}

int32_t copy_video_lost_tri_alarms(const char *path, int32_t value, uint64_t mask)
{
    // Each channel's read and write happen inside one transaction, so no other writer can change
    // the record between them.
    qxdb::Batch batch(path);
    if (!batch.ok())
        return -1;
    // Only bits below QXDB_MAX_CHANNELS are looked at; higher bits are ignored.
    for (int32_t chn = 0; chn < QXDB_MAX_CHANNELS; chn++) {
        if (!(mask & (1ull << chn)))
            continue;
        VideoLostRecord r;
        // A missing channel reads as zeros with its key member set to chn, so the write below
        // creates it; e.g. mask 0x5 updates channels 0 and 2.
        if (qxdb::read(path, qxdb::kVideoLost, chn, &r) < 0)
            return -1;
        r.tri_alarms = value;
        if (qxdb::write(path, qxdb::kVideoLost, &r) < 0)
            return -1;
    }
    return batch.commit() ? 0 : -1;
}

// Audible, email and PTZ schedules get read, write and copy calls; the single-channel video_loss
// schedule gets only read and write.
SCHEDULE_CALLS(videoloss_audible, kVideolossAudibleSchedule)
SCHEDULE_COPY(videoloss_audible, kVideolossAudibleSchedule)
SCHEDULE_CALLS(videoloss_email, kVideolossEmailSchedule)
SCHEDULE_COPY(videoloss_email, kVideolossEmailSchedule)
SCHEDULE_CALLS(videoloss_ptz, kVideolossPtzSchedule)
SCHEDULE_COPY(videoloss_ptz, kVideolossPtzSchedule)
SCHEDULE_CALLS(video_loss, kVideoLossSchedule)
