// The real program started as a process: its exit codes, its first log lines
// and its shutdown on a signal or on Escape.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/render/xvfb_display.h"

namespace {

struct Running {
    pid_t pid = -1;
    int out = -1;
    int err = -1;
    std::string stdoutText, stderrText;
};

Running start(const std::vector<std::string>& args, const std::string& dir,
              const std::vector<std::string>& env = {}) {
    int o[2], e[2];
    EXPECT_EQ(pipe(o), 0);
    EXPECT_EQ(pipe(e), 0);
    Running r;
    r.pid = fork();
    if (r.pid == 0) {
        dup2(o[1], 1);
        dup2(e[1], 2);
        close(o[0]);
        close(e[0]);
        if (chdir(dir.c_str()) != 0) _exit(127);
        for (const auto& kv : env) putenv(strdup(kv.c_str()));
        std::vector<char*> argv;
        std::string exe = KORVANE_BINARY_DIR "/korvane";
        argv.push_back(exe.data());
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    close(o[1]);
    close(e[1]);
    r.out = o[0];
    r.err = e[0];
    fcntl(r.out, F_SETFL, O_NONBLOCK);
    fcntl(r.err, F_SETFL, O_NONBLOCK);
    return r;
}

void drain(Running& r) {
    char buf[4096];
    ssize_t n;
    while ((n = read(r.out, buf, sizeof buf)) > 0) r.stdoutText.append(buf, (size_t)n);
    while ((n = read(r.err, buf, sizeof buf)) > 0) r.stderrText.append(buf, (size_t)n);
}

bool waitForOutput(Running& r, const std::string& text, int ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        drain(r);
        if (r.stdoutText.find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Exit code, or -1 when it did not end in time (then it is killed).
int waitExit(Running& r, int ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
        drain(r);
        pid_t done = waitpid(r.pid, &status, WNOHANG);
        if (done == r.pid) {
            drain(r);
            close(r.out);
            close(r.err);
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(r.pid, SIGKILL);
    waitpid(r.pid, &status, 0);
    return -1;
}

std::string runDirWithConfig() {
    char tmpl[] = "/tmp/korvane_run_XXXXXX";
    std::string dir = mkdtemp(tmpl);
    std::string cmd = std::string(KORVANE_BINARY_DIR "/korvane-config init ") + dir + "/config.dat";
    EXPECT_EQ(system(cmd.c_str()), 0);
    std::string link = dir + "/data";
    EXPECT_EQ(symlink(KORVANE_RUN_DIR "/data", link.c_str()), 0);
    return dir;
}

int freePort() {
    static int next = 20000 + (getpid() % 20000);
    return next++;
}

}  // namespace

TEST(GameProcess, MissingConfigShowsTheMessageAndExitsZero) {
    char tmpl[] = "/tmp/korvane_noconf_XXXXXX";
    std::string dir = mkdtemp(tmpl);
    Running r = start({"--dedicated", "--port", std::to_string(freePort())}, dir);
    EXPECT_EQ(waitExit(r, 10000), 0);
    EXPECT_NE(r.stderrText.find("config data open failed"), std::string::npos) << r.stderrText;
}

TEST(GameProcess, MalformedOptionPrintsTheUsageAndExitsTwo) {
    std::string dir = runDirWithConfig();
    for (auto args : std::vector<std::vector<std::string>>{{"--bogus"}, {"--port", "x", "--host"}}) {
        Running r = start(args, dir);
        EXPECT_EQ(waitExit(r, 10000), 2);
        EXPECT_NE(r.stderrText.find("usage: korvane"), std::string::npos);
    }
}

TEST(GameProcess, HeadlessHostWaitsAndStopsCleanlyOnASignal) {
    std::string dir = runDirWithConfig();
    for (int sig : {SIGTERM, SIGINT}) {
        Running r = start({"--dedicated", "--port", std::to_string(freePort())}, dir);
        ASSERT_TRUE(waitForOutput(r, "wait...\n", 10000)) << r.stdoutText << r.stderrText;
        kill(r.pid, sig);
        EXPECT_EQ(waitExit(r, 10000), 1) << r.stderrText;
    }
}

TEST(GameProcess, HeadlessClientSaysItIsConnecting) {
    std::string dir = runDirWithConfig();
    Running r = start({"--headless", "--join", "127.0.0.1", "--port", std::to_string(freePort())}, dir);
    EXPECT_TRUE(waitForOutput(r, "connecting...\n", 10000)) << r.stdoutText << r.stderrText;
    kill(r.pid, SIGTERM);
    EXPECT_EQ(waitExit(r, 10000), 1);
}

// On an X server of its own: pressing keys must not reach other tests' windows.
TEST(GameProcess, WindowOpensAndEscapeQuits) {
    ASSERT_EQ(system("command -v xdotool >/dev/null"), 0) << "xdotool is not installed";
    ASSERT_TRUE(startOwnXServer());
    std::string dir = runDirWithConfig();
    Running r = start({"--join", "127.0.0.1", "--port", std::to_string(freePort())}, dir,
                      {"SDL_AUDIODRIVER=dummy"});
    // Wait for this program's window to be mapped, then press Escape in it.
    // Other tests may have windows on the same display: find ours by its process.
    std::string search = "xdotool search --onlyvisible --pid " + std::to_string(r.pid) +
                         " --name 'Korvane online test'";
    bool found = false;
    for (int i = 0; i < 150 && !found; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        found = system((search + " >/dev/null 2>&1").c_str()) == 0;
    }
    ASSERT_TRUE(found) << "no window appeared";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(system((search + " windowfocus --sync key --delay 100 Escape >/dev/null 2>&1").c_str()), 0);
    EXPECT_EQ(waitExit(r, 10000), 1) << r.stderrText;
    stopOwnXServer();
}
