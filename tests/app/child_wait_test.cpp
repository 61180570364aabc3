// The tests' wait for an outside tool ends on time, whatever the tool does.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>

#include "tests/support/child_wait.h"

namespace {

// The caller must check the result for -1, since a failed fork is passed on unchanged.
pid_t startShell(const char* script) {
    pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", script, (char*)nullptr);
        // Reached only when execl fails; _exit skips the exit handlers and buffered output
        // inherited from the test process.
        _exit(127);
    }
    return pid;
}

TEST(ChildWait, AToolThatHangsIsKilledAtTheTimeLimit) {
    // With exec, sleep takes over the shell's own pid, so killing that pid cannot leave a sleeping
    // grandchild.
    pid_t pid = startShell("exec sleep 30");
    ASSERT_GT(pid, 0);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(waitChildWithin(pid, 300), -1);
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_LT(waited, std::chrono::seconds(5));
    // Signal 0 only probes; an unreaped zombie would still answer.
    EXPECT_EQ(kill(pid, 0), -1) << "the hung tool was left running";
}

TEST(ChildWait, AToolThatEndsGivesItsStatus) {
    pid_t pid = startShell("exit 3");
    ASSERT_GT(pid, 0);
    int status = waitChildWithin(pid, 5000);
    ASSERT_NE(status, -1);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
}

}  // namespace
