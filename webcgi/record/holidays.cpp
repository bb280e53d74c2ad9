// Holidays: the list ("/6030") and one holiday set ("/6031").
#include <cstring>

#include "outside/qxdb.h"
#include "record/record.h"
#include "web_utils/ipc.h"
#include "web_utils/json_getters.h"
#include "web_utils/response.h"
#include "web_utils/set_route.h"

namespace {

// In answer order.
const JsonField kHolidayFields[] = {
    jf_out(JF_ANY_INT(HolidayRecord, id, "id")),
    jf_required(JF_INT(HolidayRecord, enable, "enable", 0, 1)),
    JF_TEXT(HolidayRecord, name, "name"),
    jf_required(JF_INT(HolidayRecord, type, "type", 0, INT32_MAX)),
    JF_ANY_INT(HolidayRecord, start_year, "startYear"),
    JF_ANY_INT(HolidayRecord, start_mon, "startMon"),
    JF_ANY_INT(HolidayRecord, start_mday, "startMDay"),
    JF_ANY_INT(HolidayRecord, start_mweek, "startMWeek"),
    JF_ANY_INT(HolidayRecord, start_wday, "startWDay"),
    JF_ANY_INT(HolidayRecord, end_year, "endYear"),
    JF_ANY_INT(HolidayRecord, end_mon, "endMon"),
    JF_ANY_INT(HolidayRecord, end_mday, "endMDay"),
    JF_ANY_INT(HolidayRecord, end_mweek, "endMWeek"),
    JF_ANY_INT(HolidayRecord, end_wday, "endWDay"),
};

// A holiday is replaced whole by what the page sends: start from an empty
// record rather than the stored one.
int32_t blank_holiday(const char *, HolidayRecord *h, int32_t id)
{
    // Every field is zeroed first, so an optional member the page leaves out is stored as 0 or
    // empty text rather than kept from the stored holiday; only the slot id is then put back.
    memset(h, 0, sizeof *h);
    h->id = id;
    return 0;
}

// Runs once a holiday has been set; the daemon is told with the bare request code and no payload,
// so it learns that holidays changed but not which one.
void tell_holiday(json_object *, int32_t id, const HolidayRecord &)
{
    cgi_notify(REQ_HOLIDAYS_CHANGED, nullptr, 0);
    // The log names the holiday by slot plus one: slot 0 is logged as 1.
    cgi_log_operation(OPLOG_MAIN_OPERATION, LOG_SUB_RECORD, LOG_PARAM_HOLIDAY, id + 1);
}

// Holidays are addressed by the request's "id", 0 to QXDB_MAX_HOLIDAYS - 1; blank_holiday prepares
// the record that the kHolidayFields rows are applied to, and tell_holiday follows the write.
const RecordRoute<HolidayRecord> kSetHoliday = {
    "id", 0, QXDB_MAX_HOLIDAYS - 1, blank_holiday, write_holiday, JF_ROWS(kHolidayFields), kSetAnswersText,
    nullptr, tell_holiday};

} // namespace

void on_get_holiday_info(const char *)
{
    HolidayRecord holidays[QXDB_MAX_HOLIDAYS];
    int32_t n = 0;
    // A failed read answers the JSON error and no list.
    if (read_holidays(CONFIG_DB_PATH, holidays, &n) != 0) {
        cgi_error_to_webserver(CGI_JSON);
        return;
    }
    json_object *list = json_object_new_array();
    // The count comes from the store; the second bound keeps the loop inside the array if it
    // reports more than QXDB_MAX_HOLIDAYS.
    for (int32_t i = 0; i < n && i < QXDB_MAX_HOLIDAYS; i++) {
        json_object *h = json_object_new_object();
        cgi_fields_answer(h, kHolidayFields, &holidays[i]);
        json_object_array_add(list, h);
    }
    // With no stored holidays the answer carries an empty "holidays" array.
    cgi_writeback_member("holidays", list);
}

void on_set_holiday_info(const char *req)
{
    // Parsing, storing, answering and the notice all run in cgi_set_record, driven by kSetHoliday.
    cgi_set_record(req, kSetHoliday);
}
