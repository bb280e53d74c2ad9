// Named store calls of the people counting, POS and report backup pages
// that are more than one record at a time.
#include "outside/qxdb.h"

namespace {

// Table name handed to the HTTP notification schedule calls when the POS schedule kind is
// kPosHttpKind.
constexpr char kPosHttpSchedule[] = "pos_http_notification_sche";
// POS schedules of this kind are kept in that separate table, keyed by connection id, instead of
// in kPosSchedule.
constexpr int32_t kPosHttpKind = 6;

// Caps a caller's count at the number of rows the kind holds, so a larger n reads or writes only
// the first cap entries.
int32_t bounded(int32_t n, int32_t cap)
{
    return n < cap ? n : cap;
}

// Id and kind are checked separately before combining, so an out-of-range kind cannot alias the
// next connection's keys. With K schedule kinds, id 2 and kind 3 give key 2*K + 3.
bool pos_key(int32_t id, int32_t kind, int32_t *key)
{
    if (id < 0 || id >= QXDB_POS_CONNECTIONS || kind < 0 || kind >= QXDB_POS_SCHEDULE_KINDS)
        return false;
    *key = id * QXDB_POS_SCHEDULE_KINDS + kind;
    return true;
}

} // namespace

int32_t read_peoplecnt_settings(const char *path, PeoplecntGroupRecord *groups, int32_t n)
{
    // A negative count is refused; any other count is capped below.
    if (n < 0)
        return -1;
    // read_by_key places group i at entry i of the array.
    return qxdb::status(
        qxdb::read_by_key(path, qxdb::kPeoplecntSettings, groups, bounded(n, QXDB_PEOPLECNT_GROUPS)));
}

int32_t write_peoplecnt_settings(const char *path, const PeoplecntGroupRecord *groups, int32_t n)
{
    if (!groups || n < 0)
        return -1;
    // All group writes go into one transaction; a failed write returns before commit(), leaving
    // the batch uncommitted.
    qxdb::Batch batch(path);
    if (!batch.ok())
        return -1;
    for (int32_t i = 0; i < bounded(n, QXDB_PEOPLECNT_GROUPS); i++) {
        // The copy lets groupid be forced to the index without changing the caller's array;
        // qxdb::write keys the row by groupid, so entry i is always stored as group i.
        PeoplecntGroupRecord g = groups[i];
        g.groupid = i;
        if (qxdb::write(path, qxdb::kPeoplecntSettings, &g) < 0)
            return -1;
    }
    return batch.commit() ? 0 : -1;
}

int32_t read_peoplecnt_auto_backup(const char *path, ReportBackupRecord *entries, int32_t n)
{
    if (n < 0)
        return -1;
    return qxdb::status(qxdb::read_by_key(path, qxdb::kPeoplecntAutoBackup, entries, bounded(n, QXDB_REPORT_BACKUPS)));
}

int32_t write_peoplecnt_auto_backup(const char *path, const ReportBackupRecord *entries, int32_t n)
{
    if (!entries || n < 0)
        return -1;
    qxdb::Batch batch(path);
    if (!batch.ok())
        return -1;
    // write_at keys each backup entry by its array index, whatever the entry itself holds.
    for (int32_t i = 0; i < bounded(n, QXDB_REPORT_BACKUPS); i++)
        if (qxdb::write_at(path, qxdb::kPeoplecntAutoBackup, i, &entries[i]) < 0)
            return -1;
    return batch.commit() ? 0 : -1;
}

int32_t read_pos_settings(const char *path, PosSettingRecord *settings, int32_t n)
{
    if (n < 0)
        return -1;
    return qxdb::status(qxdb::read_by_key(path, qxdb::kPosSetting, settings, bounded(n, QXDB_POS_CONNECTIONS)));
}

int32_t read_pos_schedule(const char *path, ScheduleRecord *s, int32_t id, int32_t kind)
{
    int32_t key = 0;
    // The id and kind are validated first, so an invalid pair is refused even for the HTTP kind.
    if (!s || !pos_key(id, kind, &key))
        return -1;
    // This kind is read from the HTTP notification table by connection id; the combined key is not
    // used for it.
    if (kind == kPosHttpKind)
        return read_http_notification_schedule(path, kPosHttpSchedule, s, id);
    return qxdb::status(qxdb::read(path, qxdb::kPosSchedule, key, s));
}

int32_t write_pos_schedule(const char *path, const ScheduleRecord *s, int32_t id, int32_t kind)
{
    int32_t key = 0;
    if (!s || !pos_key(id, kind, &key))
        return -1;
    // Same routing as the read: the HTTP kind is written to its own table by connection id.
    if (kind == kPosHttpKind)
        return write_http_notification_schedule(path, kPosHttpSchedule, s, id);
    return qxdb::status(qxdb::write_at(path, qxdb::kPosSchedule, key, s));
}
