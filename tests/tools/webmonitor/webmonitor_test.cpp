// webmonitor: ends the named programs after the given seconds, or at once
// when run as killall; under NVR_ROOT only those started under that root.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

class WebmonitorTest : public ::testing::Test {
protected:
    std::string dir;

    void SetUp() override
    {
        char tmpl[] = "/tmp/webmonitor.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        // A program of a name nothing else on the host has (a copy of sleep),
        // run under roots of this test alone.
        ASSERT_EQ(system(("cp /bin/sleep " + dir + "/nvrcapture").c_str()), 0);
        ASSERT_EQ(symlink(WEBMONITOR_BIN, (dir + "/killall").c_str()), 0);
    }
    void TearDown() override
    {
        for (pid_t pid : started)
            kill(pid, SIGKILL), waitpid(pid, nullptr, 0);
        system(("rm -rf " + dir).c_str());
    }

    std::vector<pid_t> started;

    // Runs `prog args` with NVR_ROOT=root; returns the pid.
    pid_t spawn(const std::string &prog, std::vector<std::string> args, const std::string &root)
    {
        pid_t pid = fork();
        if (pid == 0) {
            std::vector<char *> argv;
            argv.push_back(const_cast<char *>(prog.c_str()));
            for (std::string &a : args)
                argv.push_back(&a[0]);
            argv.push_back(nullptr);
            std::string env = "NVR_ROOT=" + root;
            char *envp[] = {&env[0], nullptr};
            execve(prog.c_str(), argv.data(), envp);
            _exit(127);
        }
        return pid;
    }
    pid_t capture(const std::string &root)
    {
        pid_t pid = spawn(dir + "/nvrcapture", {"30"}, root);
        started.push_back(pid);
        EXPECT_TRUE(runs_as(pid, "nvrcapture")) << "the program never started";
        return pid;
    }
    // True once the process runs the program `name` (its exec done), waiting
    // at most ~10 s for a loaded machine.
    static bool runs_as(pid_t pid, const std::string &name)
    {
        const std::string comm = "/proc/" + std::to_string(pid) + "/comm";
        for (int i = 0; i < 1000; i++) {
            char buf[64] = "";
            FILE *f = fopen(comm.c_str(), "r");
            if (f) {
                if (!fgets(buf, sizeof buf, f))
                    buf[0] = '\0';
                fclose(f);
            }
            if (std::string(buf) == name + "\n")
                return true;
            usleep(10 * 1000);
        }
        return false;
    }
    int run(const std::string &prog, std::vector<std::string> args, const std::string &root)
    {
        int status = 0;
        waitpid(spawn(prog, std::move(args), root), &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // True when the process ended by SIGTERM (waiting at most ~3 s).
    static bool ended(pid_t pid)
    {
        for (int i = 0; i < 300; i++) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid)
                return WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM;
            usleep(10 * 1000);
        }
        return false;
    }
};

TEST_F(WebmonitorTest, KillallEndsOnlyTheProgramsOfItsRoot)
{
    pid_t mine = capture(dir + "/a");
    pid_t other = capture(dir + "/b");
    EXPECT_EQ(run(dir + "/killall", {"nvrcapture"}, dir + "/a"), 0);
    EXPECT_TRUE(ended(mine));
    EXPECT_EQ(kill(other, 0), 0) << "a program of another root was ended";
    // Nothing left of root a's: exit status 1.
    EXPECT_EQ(run(dir + "/killall", {"nvrcapture"}, dir + "/a"), 1);
}

TEST_F(WebmonitorTest, WatchdogEndsAfterTheSeconds)
{
    pid_t pid = capture(dir + "/a");
    auto t0 = std::chrono::steady_clock::now();
    pid_t watch = spawn(WEBMONITOR_BIN, {"nvrcapture", "1"}, dir + "/a");
    // Seen ending (polled from the start), and not before its second.
    EXPECT_TRUE(ended(pid));
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1)) << "ended before its time";
    int status = 0;
    waitpid(watch, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(WebmonitorTest, UsageErrors)
{
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{}, {"nvrcapture"}, {"nvrcapture", "x"}, {"nvrcapture", "-1"}, {"", "1"}})
        EXPECT_EQ(run(WEBMONITOR_BIN, args, dir + "/a"), 2);
    EXPECT_EQ(run(dir + "/killall", {}, dir + "/a"), 2);
}

} // namespace
