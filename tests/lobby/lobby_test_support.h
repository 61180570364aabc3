/*
 * Gives lobby tests a private place to run and something to talk to. The fixture moves the whole
 * process into a temporary directory for one test and back afterwards, so relative paths such as
 * data/rwt.dat stay apart between tests. The canned server listens on a loopback port and answers
 * from its own thread: a test calls start(), points its client at hostSetting(), and reads the
 * kept requests after join(). runCapture() forks a program and collects its standard output
 * through a pipe.
 */
#pragma once
// Helpers of the lobby tests: a private working directory, child processes
// and a canned HTTP server.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/child_wait.h"
#include "tests/support/game_process.h"

// Runs the test inside a fresh directory with a data/ folder, as the game runs in its run directory.
class ScratchDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        before = std::filesystem::current_path();
        char pattern[] = "/tmp/korvane-lobby-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        std::filesystem::create_directory(dir / "data");
        std::filesystem::current_path(dir);
    }
    // Leaves the directory before deleting it. The error code keeps a failed removal from throwing
    // out of the teardown.
    void TearDown() override {
        std::filesystem::current_path(before);
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    // A file that cannot be opened reads as an empty string, so a caller cannot tell a missing
    // file from an empty one.
    std::string readFile(const std::string& path) {
        std::string text;
        FILE* f = fopen(path.c_str(), "rb");
        if (!f) return text;
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
        fclose(f);
        return text;
    }
    void writeFile(const std::string& path, const std::string& text) {
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    }
    std::filesystem::path before;
    std::filesystem::path dir;
};

// Answers each accepted connection with the next canned response, after
// reading the request up to its blank line, and keeps the requests.
struct CannedHttpServer {
    int listener = -1;
    int port = 0;
    bool ipv6 = false;  // listen on ::1 instead of 127.0.0.1 (set before start)
    std::vector<std::string> responses;
    std::vector<std::string> requests;  // read them after join()
    // The request vector has no lock and belongs to the thread until join(); this counter is what
    // a test may poll meanwhile.
    std::atomic<int> requestCount{0};   // requests kept so far, readable at any time
    std::thread thread;

    // Binds, reads back the port and listens before the thread starts, so a client may connect as
    // soon as this returns. The thread serves one connection per answer, in order, and then ends.
    void start(std::vector<std::string> answers) {
        responses = std::move(answers);
        listener = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
        int on = 1;
        setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (ipv6) {
            sockaddr_in6 a{};
            a.sin6_family = AF_INET6;
            a.sin6_addr = in6addr_loopback;
            ASSERT_EQ(bind(listener, (sockaddr*)&a, sizeof a), 0);
            socklen_t length = sizeof a;
            getsockname(listener, (sockaddr*)&a, &length);
            port = ntohs(a.sin6_port);
        } else {
            sockaddr_in a = loopbackAddress(0);
            ASSERT_EQ(bind(listener, (sockaddr*)&a, sizeof a), 0);
            socklen_t length = sizeof a;
            getsockname(listener, (sockaddr*)&a, &length);
            port = ntohs(a.sin_port);
        }
        ASSERT_EQ(listen(listener, 8), 0);
        thread = std::thread([this] {
            for (const std::string& response : responses) {
                int c = accept(listener, nullptr, nullptr);
                if (c < 0) return;
                std::string request;
                char buffer[1024];
                while (request.find("\r\n\r\n") == std::string::npos) {
                    ssize_t n = recv(c, buffer, sizeof buffer, 0);
                    if (n <= 0) break;
                    request.append(buffer, (size_t)n);
                }
                // The request is stored before the counter rises, so a count of 1 means the first
                // request is already kept.
                requests.push_back(request);
                requestCount.fetch_add(1);
                send(c, response.data(), response.size(), MSG_NOSIGNAL);
                // Ending only the sending side gives the client its end of file, which marks the
                // end of a response without Content-Length. The loop below then waits for the
                // client to close; closing with unread input could reset the connection and lose
                // the answer.
                shutdown(c, SHUT_WR);
                // Let the client read everything before the socket goes away.
                while (recv(c, buffer, sizeof buffer, 0) > 0) {
                }
                close(c);
            }
        });
    }
    std::string hostSetting() const { return (ipv6 ? "[::1]:" : "127.0.0.1:") + std::to_string(port); }
    // Blocks until each canned answer has been served or accept fails, so make as many requests as
    // there are answers before calling it.
    void join() {
        if (thread.joinable()) thread.join();
        if (listener >= 0) close(listener);
        listener = -1;
    }
    // Shutting the listener down wakes a thread still blocked in accept, which then returns and
    // can be joined. After an earlier join() the listener is -1 and nothing is left to do.
    ~CannedHttpServer() {
        if (listener >= 0) shutdown(listener, SHUT_RDWR);
        join();
    }
};

// Runs argv with the given extra environment, feeding nothing, returning stdout.
inline std::string runCapture(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                              int* exitStatus = nullptr) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return "";
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], 1);
        close(pipeFds[0]);
        close(pipeFds[1]);
        // putenv keeps the pointer it is given, so the string is copied and left allocated for the
        // program that follows.
        for (const std::string& e : environment) putenv(strdup(e.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(strdup(a.c_str()));
        args.push_back(nullptr);
        // execv does not search PATH, so argv[0] must be a path to the program; if it cannot be
        // run, the child ends with status 127.
        execv(args[0], args.data());
        _exit(127);
    }
    // The parent must drop its own writing end, or the read loop would never see the end of the
    // output.
    close(pipeFds[1]);
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) out.append(buffer, (size_t)n);
    close(pipeFds[0]);
    // Waiting comes after reading to the end, because a child with more output than the pipe holds
    // would otherwise block and never exit.
    int status = waitChildWithin(pid, 10000);
    EXPECT_NE(status, -1) << argv[0] << " did not end within 10 s";
    if (exitStatus) *exitStatus = status;
    return out;
}
