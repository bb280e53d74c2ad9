// Fixture of the RAID, network-disk, backup, health and group page tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "storage_fixture.h"

namespace storagetest {

class StoragePageTest : public nvrtest::RouteTest {
protected:
    static Bytes i32s(std::initializer_list<int32_t> v)
    {
        Bytes b;
        for (int32_t x : v)
            b += nvrtest::le32(x);
        return b;
    }
    static std::string json_error() { return nvrtest::json_answer("{status:\"CGI ERROR\"}"); }
    static std::string text(const std::string &body) { return nvrtest::text_answer(body); }
    static std::string json(const std::string &body) { return nvrtest::json_answer(body); }

    // A request that was refused: no answer, nothing sent.
    static void expect_refused(const nvrtest::CgiResult &r, const std::string &what)
    {
        EXPECT_EQ(r.out, "") << what;
        EXPECT_TRUE(r.requests.empty()) << what;
    }

    // Makes the store unusable: its file's place is taken by a directory.
    // Call before anything in the test has opened the store.
    void break_store() { root.mkdirs("/mnt/nand/app/qxdb.db"); }

    template <typename R>
    static R zeroed()
    {
        R r;
        memset(&r, 0, sizeof r);
        return r;
    }
};

} // namespace storagetest
