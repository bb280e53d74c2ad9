// A channel's stored exposure pairs: "/2048" store, "/2049" read.
#include <gtest/gtest.h>

#include "camera_fixture.h"

using namespace nvrtest;
using namespace cameratest;

namespace {

class CameraExposureTest : public RouteTest {};

// Pair i carries exposureTime i and gainLevel 1000 + i, counting from the from argument. For
// example, pairs_json(2) gives {0, 1000} and {1, 1001}.
std::string pairs_json(int n, int from = 0)
{
    std::string s = "[";
    for (int i = from; i < from + n; i++)
        s += std::string(i > from ? ", " : "") + "{\"exposureTime\": " + std::to_string(i) +
             ", \"gainLevel\": " + std::to_string(1000 + i) + "}";
    return s + "]";
}

std::vector<ExposurePair> stored(int32_t chn)
{
    ExposurePair pairs[QXDB_MAX_EXPOSURE_PAIRS];
    // Starts at -1 so that a read which never sets the count yields an empty vector through the
    // clamp below.
    int32_t count = -1;
    EXPECT_EQ(read_exposure(CONFIG_DB_PATH, pairs, chn, &count), 0);
    return std::vector<ExposurePair>(pairs, pairs + (count < 0 ? 0 : count));
}

TEST_F(CameraExposureTest, StoreKeepsAtMostOneHundredFortyPairs)
{
    struct Case {
        int elements;
        size_t kept;
    } cases[] = {{3, 3}, {140, 140}, {150, 140}};
    for (const Case &c : cases) {
        CgiResult r = post("/2048", "{\"channel\": 63, \"exposure\": " + pairs_json(c.elements) + "}");
        EXPECT_EQ(r.out, text_answer("OK")) << c.elements;
        EXPECT_TRUE(r.requests.empty());
        std::vector<ExposurePair> got = stored(63);
        ASSERT_EQ(got.size(), c.kept) << c.elements;
        EXPECT_EQ(got.back().exposure_time, static_cast<int32_t>(c.kept - 1));
        EXPECT_EQ(got.back().gain_level, static_cast<int32_t>(1000 + c.kept - 1));
    }
}

TEST_F(CameraExposureTest, ReadAnswersTheStoredPairs)
{
    // Element 7 is not an object and is skipped. The object without exposureTime is stored with
    // exposureTime 0.
    ASSERT_EQ(post("/2048", "{\"channel\": 2, \"exposure\": [{\"exposureTime\": 5, \"gainLevel\": 6}, 7, "
                            "{\"gainLevel\": 9}]}").out,
              text_answer("OK"));
    CgiResult r = post("/2049", "{\"channel\": 2}");
    EXPECT_EQ(r.out, json_answer("{ \"exposure\": [ { \"exposureTime\": 5, \"gainLevel\": 6 }, "
                                 "{ \"exposureTime\": 0, \"gainLevel\": 9 } ] }"));
    EXPECT_TRUE(r.requests.empty());

    ASSERT_EQ(post("/2048", "{\"channel\": 3, \"exposure\": " + pairs_json(150) + "}").out, text_answer("OK"));
    r = post("/2049", "{\"channel\": 3}");
    std::string want;
    for (int i = 0; i < 140; i++)
        want += (i ? ", " : "") + JsonMembers().num("exposureTime", i).num("gainLevel", 1000 + i).obj();
    // Expects the 140 pairs read back after a 150-element store, each listed as exposureTime then
    // gainLevel.
    EXPECT_EQ(r.body, "{ \"exposure\": [ " + want + " ] }");
}

TEST_F(CameraExposureTest, ReadWithoutStoredPairsOrOfNoChannelIsTheJsonError)
{
    ASSERT_EQ(post("/2048", "{\"channel\": 4, \"exposure\": []}").out, text_answer("OK"));
    // Channel 1 was never stored and channel 4 holds an empty list. Both read as the JSON error,
    // as do channel 64 and a missing channel.
    for (const char *body : {"{\"channel\": 1}", "{\"channel\": 4}", "{\"channel\": 64}", "{}"})
        EXPECT_EQ(post("/2049", body).out, kJsonError) << body;
    // A cut-off body writes nothing, rather than the JSON error.
    EXPECT_EQ(post("/2049", "{\"channel\"").out, "");
}

TEST_F(CameraExposureTest, StoreRefusesWithoutChannelOrList)
{
    ASSERT_EQ(post("/2048", "{\"channel\": 5, \"exposure\": " + pairs_json(2) + "}").out, text_answer("OK"));
    const struct {
        const char *body;
        std::string out;
    } cases[] = {
        {"{\"channel\": 64, \"exposure\": []}", kJsonError},
        {"{\"channel\": -1, \"exposure\": []}", kJsonError},
        {"{\"channel\": 5}", kJsonError},
        {"{\"channel\": 5, \"exposure\": {}}", kJsonError},
        {"{\"channel\": 5, \"exposure\": [", ""},
    };
    for (const auto &c : cases) {
        // no_trace checks each post against the trace taken just before it, so a refused body must
        // leave no request and no stored change.
        Trace before = trace();
        CgiResult r = post("/2048", c.body);
        EXPECT_EQ(r.out, c.out) << c.body;
        EXPECT_TRUE(no_trace(before, r)) << c.body;
    }
    // Channel 5 still holds the two pairs stored above, so no refusal changed it.
    EXPECT_EQ(stored(5).size(), 2u);
}

TEST_F(CameraExposureTest, StoreThatCannotBeWrittenIsNoSuccess)
{
    break_store();
    CgiResult r = post("/2048", "{\"channel\": 5, \"exposure\": " + pairs_json(2) + "}");
    EXPECT_EQ(r.out, kTextError);
    EXPECT_TRUE(r.requests.empty());
    // After the failed store, nothing is readable for channel 5.
    EXPECT_EQ(post("/2049", "{\"channel\": 5}").out, kJsonError);
}

} // namespace
