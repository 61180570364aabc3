// korvane-admin PATH COMMAND...: sends one console command to the server
// whose admin socket is PATH and prints its answer, which ends at an empty
// line. The answer's last line ("#status N word") is the command's outcome
// and becomes the exit code: 0 done, 1 refused, 2 unknown command. 1 as
// well when nothing answers within 5 s or the socket cannot be reached; 2
// for a wrong command line.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int answerWaitMs = 5000;

const char usage[] = "usage: korvane-admin SOCKET COMMAND...\n"
                     "  sends COMMAND (its words joined by spaces) to the server's admin socket\n"
                     "  and prints the answer; example: korvane-admin /run/korvane/admin.sock status\n";

long long nowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        fputs(usage, stderr);
        return 2;
    }
    const char* path = argv[1];
    std::string command;
    for (int i = 2; i < argc; i++) {
        if (i > 2) command += ' ';
        command += argv[i];
    }
    // One command: a line break would make it two.
    if (command.find_first_of("\r\n") != std::string::npos) {
        fprintf(stderr, "korvane-admin: the command must be one line\n");
        return 2;
    }
    command += '\n';
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (strlen(path) >= sizeof address.sun_path) {
        fprintf(stderr, "korvane-admin: socket path too long\n");
        return 2;
    }
    strcpy(address.sun_path, path);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        fprintf(stderr, "korvane-admin: cannot connect to %s: %s\n", path, strerror(errno));
        return 1;
    }
    long long deadline = nowMs() + answerWaitMs;
    size_t sent = 0;
    while (sent < command.size()) {
        ssize_t n = send(fd, command.data() + sent, command.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            fprintf(stderr, "korvane-admin: cannot send: %s\n", strerror(errno));
            return 1;
        }
        sent += (size_t)n;
    }
    // Print line by line until the empty line; the server may be slow, but
    // not slower than the wait.
    std::string pending;
    std::string heldLine;
    bool held = false;
    int outcome = 0;  // an older server's answer has no outcome line: done
    for (;;) {
        size_t newline;
        while ((newline = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, newline);
            pending.erase(0, newline + 1);
            if (line.empty()) {
                close(fd);
                return outcome;
            }
            // The outcome's line is printed only when another line follows
            // it: then it was no outcome but a line of the answer.
            if (held) puts(heldLine.c_str());
            held = false;
            if (line.compare(0, 8, "#status ") == 0 && line.size() > 8 && line[8] >= '0' && line[8] <= '2') {
                held = true;
                heldLine = line;
                outcome = line[8] - '0';
                continue;
            }
            outcome = 0;
            puts(line.c_str());
        }
        long long left = deadline - nowMs();
        if (left <= 0) break;
        pollfd p{fd, POLLIN, 0};
        int ready = poll(&p, 1, (int)left);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char chunk[4096];
        ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            fprintf(stderr, "korvane-admin: the server closed the connection before the answer ended\n");
            close(fd);
            return 1;
        }
        pending.append(chunk, (size_t)n);
    }
    fprintf(stderr, "korvane-admin: no answer within %d s\n", answerWaitMs / 1000);
    close(fd);
    return 1;
}
