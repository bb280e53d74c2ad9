// Shared pieces of the system information and service route tests: a
// fixture with /tmp in place, stand-in programs first on PATH and the user
// "admin" in the cookie, plus upload and answer helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <json-c/json.h>

#include "harness.h"
#include "outside/qxdb.h"
#include "outside/qxdb_store.h"
#include "system/sysinfo.h"

namespace sysinfotest {

using nvrtest::Buf;
using nvrtest::Bytes;
using nvrtest::CgiRequest;
using nvrtest::CgiResult;

using nvrtest::kOk;
using nvrtest::kTextError;
using nvrtest::kJsonError;

class SysinfoTest : public nvrtest::RouteTest {
protected:
    void SetUp() override
    {
        RouteTest::SetUp();
        use_testbin();
    }
    // A multipart upload of one file under the field "file".
    CgiResult upload(const std::string &path, const std::string &filename, const Bytes &data,
                     const std::string &query = "")
    {
        const std::string boundary = "sysinfo-xyz";
        CgiRequest r = nvrtest::get(path, query);
        r.method = "POST";
        r.content_type = "multipart/form-data; boundary=" + boundary;
        r.body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + filename +
                 "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + data + "\r\n--" + boundary + "--\r\n";
        return run(r);
    }
    std::string param(const char *key, const char *def = "")
    {
        char v[256];
        get_param_value(CONFIG_DB_PATH, key, v, sizeof v, def);
        qxdb::close_all();
        return v;
    }
};

// The members of a JSON answer, parsed (nullptr when it is no JSON answer).
inline json_object *parse_answer(const CgiResult &r)
{
    const std::string head = "Content-type: application/json\r\n\r\n";
    if (r.out.compare(0, head.size(), head) != 0)
        return nullptr;
    return json_tokener_parse(r.out.c_str() + head.size());
}

// A record's text field as a string.
template <size_t N>
std::string text_of(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

using nvrtest::command_output;

} // namespace sysinfotest
