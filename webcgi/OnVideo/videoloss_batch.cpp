// Video loss: pages that apply one setting to a list of channels.
#include <cstring>

#include "OnVideo/video.h"
#include "OnVideo/videoloss.h"
#include "outside/qxdb.h"
#include "outside/qxdb_store.h"
#include "web_utils/json_getters.h"
#include "web_utils/response.h"
#include "web_utils/schedule_codec.h"
#include "web_utils/set_route.h"

namespace {

// The buzzer page and the e-mail page: a schedule for the listed channels
// and a switch and interval pair of each channel's record.
struct PairPage {
    // The page's action schedule, which is copied as a whole to every listed channel.
    const EventSchedule &schedule;
    // Member pointers that name which switch and interval of the record the page writes;
    // set_pair_page reaches them as v.*page.on and v.*page.interval.
    int32_t VideoLostRecord::*on;
    int32_t VideoLostRecord::*interval;
};

const PairPage kAudiblePage = {kVideolossAudible, &VideoLostRecord::enable, &VideoLostRecord::interval};
const PairPage kEmailPage = {kVideolossEmail, &VideoLostRecord::email_enable, &VideoLostRecord::email_interval};

// Shared body of the buzzer and e-mail pages. A missing or malformed member gets no answer at all,
// while a store failure is answered through kSetAnswersText.
void set_pair_page(const PairPage &page, const char *req)
{
    CgiJsonRequest j(req);
    uint64_t mask = 0;
    int on = 0, interval = 0;
    // Being static, it is overwritten by each request.
    static ScheduleRecord sched;   // 26 KB: kept off the stack
    if (!j.obj || !videoloss_batch_channels(j.obj, &mask) || on_cgi_get_int_from_json(j.obj, "enable", &on) != 0 ||
        on_cgi_get_int_from_json(j.obj, "interval", &interval) != 0 ||
        get_schedule_by_json(j.obj, "schedule", &sched) != 0)
        return;

    // Only the listed channels' records are read and written back.
    qxdb::Batch batch(CONFIG_DB_PATH);
    bool stored = batch.ok();
    // Packs only the records that change. For example, with channels 1 and 3 listed and channel 1
    // already matching, channel 3 lands in changed[0] and n ends at 1. An unchanged record read
    // into changed[n] is simply overwritten by the next listed channel.
    VideoLostRecord changed[QXDB_MAX_CHANNELS];
    int32_t n = 0;
    for (int32_t chn = 0; stored && chn < QXDB_MAX_CHANNELS; chn++) {
        if (!(mask & (1ull << chn)))
            continue;
        VideoLostRecord &v = changed[n];
        stored = videoloss_read(chn, &v);
        if (stored && (v.*page.on != on || v.*page.interval != interval)) {
            v.*page.on = on;
            v.*page.interval = interval;
            n++;
        }
    }
    // The schedule goes to every listed channel even when n is 0. Any failure leaves the batch
    // uncommitted.
    stored = stored && page.schedule.copy(CONFIG_DB_PATH, &sched, mask) == 0 &&
             write_video_losts(CONFIG_DB_PATH, changed, n) == 0 && batch.commit();
    if (!cgi_stored(stored, kSetAnswersText))
        return;
    // Announces every listed channel, not only those whose record changed.
    event_notify_mask(REQ_VIDEOLOSS_CHANNELS, mask);
    cgi_set_done(kSetAnswersText);
}

} // namespace

void on_set_videolost_audible_sche(const char *req)
{
    set_pair_page(kAudiblePage, req);
}

void on_set_videolost_email_sche(const char *req)
{
    set_pair_page(kEmailPage, req);
}

// Runs without a store transaction: the records are only read here, and a single column write
// stores the value.
void on_set_videolost_others(const char *req)
{
    CgiJsonRequest j(req);
    uint64_t listed = 0;
    int value = 0;
    if (!j.obj || !videoloss_batch_channels(j.obj, &listed) ||
        on_cgi_get_int_from_json(j.obj, "triAlarms", &value) != 0)
        return;

    // Channels whose alarm outputs differ from the request's.
    uint64_t changed = 0;
    bool stored = true;
    for (int32_t chn = 0; stored && chn < QXDB_MAX_CHANNELS; chn++) {
        VideoLostRecord v;
        if (!(listed & (1ull << chn)))
            continue;
        stored = videoloss_read(chn, &v);
        // Example: channels 0 and 2 are listed with value 1, channel 0 is already at 1 and channel
        // 2 is at 0, so changed becomes 4, which is bit 2 only.
        if (stored && v.tri_alarms != value)
            changed |= 1ull << chn;
    }
    stored = stored && (changed == 0 ||
                        copy_table_column_int(CONFIG_DB_PATH, "video_loss", "tri_alarms", value, changed, "id") == 0);
    if (!cgi_stored(stored, kSetAnswersText))
        return;
    // Announces only the changed channels, which may be none, but the log names every listed
    // channel.
    event_notify_mask(REQ_VIDEOLOSS_CHANNELS, changed);
    event_log_mask(VIDEOLOSS_LOG_SUB, VIDEOLOSS_LOG_BATCH_PARAM, listed);
    cgi_set_done(kSetAnswersText);
}

void on_set_videoloss_ptz_sche(const char *req)
{
    CgiJsonRequest j(req);
    if (!j.obj)
        return;
    int32_t src = 0;
    // Unlike the later checks, which return silently, a missing or out-of-range "camId" gets a
    // text error.
    if (!cgi_json_key(j.obj, "camId", 0, EVENT_MAX_CHANNEL, &src)) {
        cgi_error_to_webserver(CGI_TEXT);
        return;
    }
    uint64_t mask = 0;
    static ScheduleRecord sched;
    if (!videoloss_batch_channels(j.obj, &mask) || get_schedule_by_json(j.obj, "schedule", &sched) != 0)
        return;

    // The source's PTZ actions go to every other listed channel, each entry
    // in use naming that channel as its event; the schedule to all of them.
    qxdb::Batch batch(CONFIG_DB_PATH);
    PtzActionRecord ptz;
    int32_t count = 0;
    bool stored = batch.ok() && read_ptz_params(CONFIG_DB_PATH, &ptz, VIDEOLOSS_PTZ_KIND, src, &count) == 0;
    for (int32_t chn = 0; stored && chn < QXDB_MAX_CHANNELS; chn++) {
        if (!(mask & (1ull << chn)))
            continue;
        // The same buffer is rewritten for each target, so every entry in use names the current
        // channel. The source's own entries are never written back, because the channel equal to
        // src is skipped.
        for (PtzActionEntry &e : ptz.entry)
            if (e.acto_ptz_channel > 0)
                e.chn_id = chn;
        if (chn != src)
            stored = write_ptz_params_all(CONFIG_DB_PATH, &ptz, VIDEOLOSS_PTZ_KIND, chn) == 0;
    }
    // The schedule copy reaches src only if src is listed in "chnid".
    stored = stored && kVideolossPtz.copy(CONFIG_DB_PATH, &sched, mask) == 0 && batch.commit();
    if (!cgi_stored(stored, kSetAnswersText))
        return;
    event_notify_mask(REQ_VIDEOLOSS_CHANNELS, mask);
    cgi_set_done(kSetAnswersText);
}
