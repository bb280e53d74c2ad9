// demo_seed and qxdbdump against a fresh temporary NVR_ROOT.
#include <gtest/gtest.h>

#include <ftw.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "outside/qxdb.h"

namespace {

// nftw callback. Under FTW_DEPTH each directory's entries come before the directory, so plain
// remove empties the tree bottom-up.
int remove_entry(const char *path, const struct stat *, int, struct FTW *)
{
    return remove(path);
}

class Seed : public ::testing::Test {
protected:
    // Each test gets its own temporary root through NVR_ROOT. close_all runs on both sides of a
    // test so that later store reads are not served from a handle opened under another root.
    void SetUp() override
    {
        char tmpl[] = "/tmp/seed_test.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        setenv("NVR_ROOT", root_.c_str(), 1);
        qxdb::close_all();
    }
    void TearDown() override
    {
        qxdb::close_all();
        nftw(root_.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
        unsetenv("NVR_ROOT");
    }

    // Runs a command line, returning its exit code and its output (both streams).
    int run(const std::string &cmd, std::string *out)
    {
        // 2>&1 merges stderr into the captured text. A failed popen or a child ended by a signal
        // yields -1.
        FILE *p = popen((cmd + " 2>&1").c_str(), "r");
        if (!p)
            return -1;
        char buf[4096];
        size_t n;
        out->clear();
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out->append(buf, n);
        int status = pclose(p);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Writes the seed text to root/seed.txt and runs DEMO_SEED on it, returning its exit code.
    int seed(const std::string &text, std::string *out)
    {
        std::string file = root_ + "/seed.txt";
        FILE *f = fopen(file.c_str(), "w");
        fputs(text.c_str(), f);
        fclose(f);
        return run(std::string(DEMO_SEED) + " " + file, out);
    }

    std::string root_;
};

TEST_F(Seed, LinesReachTheStoreThroughTheMemberLists)
{
    std::string out;
    ASSERT_EQ(seed("param max_cameras 4\n"
                   "user name=admin md5=abc channels=1100 localplayback=0011 rights=1010000000 remoteRights=0000000001\n"
                   "user name=second type=2\n"
                   "camera chn=2 name=\"Gate A\" ip=1.2.3.4 rtspPort=8554\n"
                   "# cameras above, models below\n"
                   "ipc_model id=7 protocol=2 name=M7\n"
                   "motion chn=1 triChannels=0110 effective=08:00-09:00\n",
                   &out),
              0)
        << out;
    // Checked against the store directly, not through demo_seed's output.
    EXPECT_EQ(get_param_int(CONFIG_DB_PATH, "max_cameras", 0), 4);

    UserRecord u;
    ASSERT_EQ(read_user_by_name(CONFIG_DB_PATH, "admin", &u), 0);
    EXPECT_EQ(u.id, 0);
    EXPECT_STREQ(u.password, "abc");
    EXPECT_STREQ(u.local_liveview, "1100");
    // channels=1100 is a shorthand that fills both lists, and localplayback=0011 then overrides
    // the playback list.
    EXPECT_STREQ(u.local_playback, "0011") << "a member named on its own wins over the shorthand";
    // Masks read the list's first character as bit 0: "1100" gives 1+2 = 3, and "0011" gives 4+8 =
    // 12.
    EXPECT_EQ(u.channel_mask[0], 3u);
    EXPECT_EQ(u.channel_mask[1], 12u);
    EXPECT_STREQ(u.created, "0");
    // Each rights digit becomes one int32 entry, in order.
    int32_t local[10] = {1, 0, 1, 0, 0, 0, 0, 0, 0, 0}, remote[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(memcmp(u.local_rights, local, sizeof local), 0);
    EXPECT_EQ(memcmp(u.remote_rights, remote, sizeof remote), 0);
    ASSERT_EQ(read_user_by_name(CONFIG_DB_PATH, "second", &u), 0);
    // The second user, given no id, takes slot 1. Its unnamed rights come from defaults, which set
    // entry 9.
    EXPECT_EQ(u.id, 1) << "next free slot";
    EXPECT_EQ(u.local_rights[9], 1) << "default rights";

    CameraRecord c;
    ASSERT_EQ(read_camera(CONFIG_DB_PATH, &c, 2), 0);
    EXPECT_EQ(c.enable, 1);
    // manage_port was not given and comes out 80. The single rtspPort fills both the main and the
    // sub port.
    EXPECT_EQ(c.manage_port, 80);
    EXPECT_EQ(c.main_rtsp_port, 8554);
    EXPECT_EQ(c.sub_rtsp_port, 8554);
    EXPECT_STREQ(c.ip_addr, "1.2.3.4");
    OsdRecord osd;
    ASSERT_EQ(read_osd(CONFIG_DB_PATH, &osd, 2), 0);
    // The camera's name lands in its OSD record, which also turns on show_name.
    EXPECT_STREQ(osd.name, "Gate A");
    EXPECT_EQ(osd.show_name, 1);

    IpcModelRecord m;
    ASSERT_EQ(read_ipc_model(CONFIG_DB_PATH, &m, 7), 0);
    EXPECT_EQ(m.protocol, 2);
    EXPECT_STREQ(m.name, "M7");

    MotionRecord mo;
    ASSERT_EQ(read_motion(CONFIG_DB_PATH, &mo, 1), 0);
    // triChannels=0110 sets bits 1 and 2, giving 6.
    EXPECT_EQ(mo.tri_channel_mask, 6u);
    ScheduleRecord s;
    ASSERT_EQ(read_motion_effective_schedule(CONFIG_DB_PATH, &s, 1), 0);
    // The effective=08:00-09:00 entry is read back from slot 7, first segment, with action 1.
    EXPECT_STREQ(s.day[7].seg[0].start_time, "08:00");
    EXPECT_STREQ(s.day[7].seg[0].end_time, "09:00");
    EXPECT_EQ(s.day[7].seg[0].action_type, 1);

    // The dump shows the same members by name.
    qxdb::close_all();
    ASSERT_EQ(run(std::string(QXDBDUMP) + " " + root_ + CONFIG_DB_PATH + " user 0", &out), 0);
    EXPECT_NE(out.find("\"1010000000\""), std::string::npos) << out;
    EXPECT_NE(out.find("\"channel_mask1\""), std::string::npos) << out;
}

TEST_F(Seed, KindsWithoutAKeyMemberAndCompanionSchedules)
{
    std::string out;
    // device and network name no key. Dotted fields such as bond.ip and port2.mtu reach nested
    // members.
    ASSERT_EQ(seed("device device_id=1 max_cameras=16\n"
                   "network mode=1 bond.ip=10.0.0.2 port2.mtu=1400\n"
                   "alarm_chnout_name chnid=2 index=1 name=\"Dock horn\" delay_time=5\n"
                   "alarm_in id=3 name=Door tri_channels=0110 effective=06:00-07:00\n"
                   "video_loss id=4 enable=1 audible=00:00-24:00\n",
                   &out),
              0)
        << out;
    DeviceRecord d;
    ASSERT_EQ(db_get_device(CONFIG_DB_PATH, &d), 0);
    EXPECT_EQ(d.max_cameras, 16);
    NetworkRecord net;
    ASSERT_EQ(read_network(CONFIG_DB_PATH, &net), 0);
    EXPECT_EQ(net.mode, 1);
    EXPECT_STREQ(net.bond.ip, "10.0.0.2");
    EXPECT_EQ(net.port2.mtu, 1400);

    AlarmChnOutNameRecord name;
    // This record is found by the pair chnid 2 and index 1.
    ASSERT_EQ(read_alarm_chnOut_event_name(CONFIG_DB_PATH, &name, 2, 1), 0);
    EXPECT_STREQ(name.name, "Dock horn");
    EXPECT_EQ(name.delay_time, 5);

    AlarmInRecord in;
    ASSERT_EQ(read_alarm_in(CONFIG_DB_PATH, &in, 3), 0);
    EXPECT_EQ(in.tri_channel_mask, 6u);
    ScheduleRecord s;
    ASSERT_EQ(read_alarmin_effective_schedule(CONFIG_DB_PATH, &s, 3), 0);
    // The companion schedules of alarm_in and video_loss are read from day 0 and day 6
    // respectively.
    EXPECT_STREQ(s.day[0].seg[0].start_time, "06:00");
    ASSERT_EQ(read_videoloss_audible_schedule(CONFIG_DB_PATH, &s, 4), 0);
    EXPECT_STREQ(s.day[6].seg[0].end_time, "24:00");
    EXPECT_EQ(s.day[6].seg[0].action_type, 1);

    qxdb::close_all();
    ASSERT_EQ(run(std::string(QXDBDUMP) + " " + root_ + CONFIG_DB_PATH + " network", &out), 0);
    EXPECT_NE(out.find("\"bond.ip\":\"10.0.0.2\""), std::string::npos) << out;
}

TEST_F(Seed, BadLinesAreRefusedWithTheirNumber)
{
    struct {
        const char *line;
        const char *message;
    } cases[] = {
        {"disk slot=1 colour=red\n", "line 1: unknown field colour for disk"},
        {"nosuchkind a=1\n", "line 1: unknown kind nosuchkind"},
        {"disk slot=99\n", "line 1: store refused disk 99"},
        {"motion chn=x\n", "line 1: bad number for id: x"},
        {"motion chn=1 effective=0800\n", "line 1: schedule must be HH:MM-HH:MM"},
        {"camera chn=\"1\n", "line 1: unbalanced quote"},
        {"alarm_chnin_name chnid=64 index=0 name=x\n", "line 1: store refused alarm_chnin_name -1"},
        {"alarm_chnin_name chnid=1 index=4 name=x\n", "line 1: store refused alarm_chnin_name 257"},
        {"alarm_chnin_event chnid=1\n", "line 1: no key for alarm_chnin_event"},
    };
    // Each bad line alone, and after a comment, a blank line and a good
    // record: the number counts every line of the file.
    const std::string lead = "# cameras\n\ndisk slot=2\n";
    for (const auto &c : cases) {
        std::string out;
        EXPECT_EQ(seed(c.line, &out), 1) << c.line;
        EXPECT_NE(out.find(c.message), std::string::npos) << c.line << out;
        std::string later = std::string("line 4:") + (c.message + strlen("line 1:"));
        EXPECT_EQ(seed(lead + c.line, &out), 1) << c.line;
        EXPECT_NE(out.find(later), std::string::npos) << c.line << out;
        // No earlier line, good or blank, may be named as the fault.
        EXPECT_EQ(out.find("line 1:"), std::string::npos) << c.line << out;
    }
}

} // namespace
