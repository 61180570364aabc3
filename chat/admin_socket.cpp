#include "chat/admin_socket.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "chat/console_answer.h"
#include "chat/log_file.h"
#include "chat/server_console.h"
#include "common/game_state.h"
#include "platform/clock.h"

namespace {

// Bytes read from one connection in one tick, and lines run: a client that
// floods the socket costs the tick this much at most.
constexpr int32_t readBytesPerTick = 4096;
constexpr int32_t linesPerTick = 16;

struct AdminClient {
    int fd;  // -1 free
    char line[adminLineMax + 1];
    int32_t lineLength;
    char output[adminOutputMax];
    int32_t outputLength;
    bool ending;  // the peer has stopped sending: close once the answers are out
    uint32_t lastHeardMs;  // clockMs() of its last line or of its connect
};

AdminClient clients[adminClientsMax];
int listener = -1;
char socketPath[sizeof(sockaddr_un{}.sun_path)];
ino_t socketInode = 0;
char answerText[adminAnswerMax];

uint32_t idleLimitMs = adminIdleDefaultSeconds * 1000u;

void closeClient(AdminClient& c) {
    if (c.fd >= 0) close(c.fd);
    c.fd = -1;
    c.lineLength = 0;
    c.outputLength = 0;
    c.ending = false;
}

// Queues text for the client; a client whose unsent answers reach the bound
// does not read them, and is let go.
void queueOutput(AdminClient& c, const char* text, int32_t length) {
    if (c.outputLength + length > adminOutputMax) {
        closeClient(c);
        return;
    }
    memcpy(c.output + c.outputLength, text, (size_t)length);
    c.outputLength += length;
}

void runLine(AdminClient& c) {
    c.line[c.lineLength] = 0;
    if (c.lineLength > 0 && c.line[c.lineLength - 1] == '\r') c.line[--c.lineLength] = 0;
    ConsoleAnswer answer{answerText, 0, adminAnswerMax - 48, false, ConsoleDone};
    beginConsoleAnswer(&answer);
    runConsoleLine(c.line);
    endConsoleAnswer();
    c.lineLength = 0;
    if (answer.overflow) {
        const char cut[] = "(answer cut)\n";
        memcpy(answerText + answer.length, cut, sizeof cut - 1);
        answer.length += (int32_t)sizeof cut - 1;
    }
    // The outcome's line, then the empty line that ends the answer.
    answer.length += formatOutcomeLine(answer.outcome, answerText + answer.length, 40);
    answerText[answer.length++] = '\n';
    queueOutput(c, answerText, answer.length);
}

void readClient(AdminClient& c) {
    int32_t lines = 0;
    int32_t taken = 0;
    while (c.fd >= 0 && !c.ending && taken < readBytesPerTick && lines < linesPerTick) {
        // Read no further than the next line can hold, so a line never has
        // to wait for room in a buffer.
        char chunk[512];
        ssize_t n = recv(c.fd, chunk, sizeof chunk, MSG_DONTWAIT | MSG_PEEK);
        if (n < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) closeClient(c);
            return;
        }
        if (n == 0) {
            c.ending = true;
            return;
        }
        // Consume up to and including the first newline, or all of it.
        const char* newline = static_cast<const char*>(memchr(chunk, '\n', (size_t)n));
        ssize_t want = newline ? (newline - chunk) + 1 : n;
        ssize_t got = recv(c.fd, chunk, (size_t)want, MSG_DONTWAIT);
        if (got <= 0) return;
        taken += (int32_t)got;
        int32_t text = (int32_t)(newline && got == want ? got - 1 : got);
        if (c.lineLength + text > adminLineMax) {
            // No command is this long: the client is not one of ours.
            closeClient(c);
            return;
        }
        memcpy(c.line + c.lineLength, chunk, (size_t)text);
        c.lineLength += text;
        c.lastHeardMs = clockMs();
        if (newline && got == want) {
            runLine(c);
            lines++;
            if (!running) return;  // "quit": answer and go
        }
    }
}

void writeClient(AdminClient& c) {
    if (c.fd < 0) return;
    while (c.outputLength > 0) {
        ssize_t n = send(c.fd, c.output, (size_t)c.outputLength, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
            closeClient(c);
            return;
        }
        memmove(c.output, c.output + n, (size_t)(c.outputLength - n));
        c.outputLength -= (int32_t)n;
    }
    if (c.ending) closeClient(c);
}

void acceptClients() {
    for (;;) {
        int fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        AdminClient* free = nullptr;
        for (AdminClient& c : clients)
            if (c.fd < 0) {
                free = &c;
                break;
            }
        if (!free) {
            const char full[] = "too many admin connections\n#status 1 refused\n\n";
            ssize_t ignored = send(fd, full, sizeof full - 1, MSG_DONTWAIT | MSG_NOSIGNAL);
            (void)ignored;
            close(fd);
            continue;
        }
        closeClient(*free);
        free->fd = fd;
        free->lastHeardMs = clockMs();
    }
}

// A socket that cannot be opened stops the start: said on standard error
// and in the log file, where a supervised server's operator looks.
void sayFailure(const char* format, ...) __attribute__((format(printf, 1, 2)));
void sayFailure(const char* format, ...) {
    char text[400];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    fputs(text, stderr);
    text[strcspn(text, "\n")] = '\0';
    logFileLine(text);
}

// Does a server answer on the socket at path?
bool socketAnswers(const char* path) {
    int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    memcpy(address.sun_path, path, strlen(path) + 1);
    bool answers = connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(probe);
    return answers;
}

}  // namespace

bool openAdminSocket(const char* path) {
    for (AdminClient& c : clients) c.fd = -1;
    size_t length = strlen(path);
    if (length == 0 || length >= sizeof socketPath) {
        sayFailure("admin socket: the path must have 1..%d characters\n", (int)sizeof socketPath - 1);
        return false;
    }
    struct stat existing;
    if (lstat(path, &existing) == 0) {
        if (!S_ISSOCK(existing.st_mode)) {
            sayFailure("admin socket: %s exists and is no socket\n", path);
            return false;
        }
        if (socketAnswers(path)) {
            sayFailure("admin socket: a running server answers on %s\n", path);
            return false;
        }
        // Left by a server that was killed: nobody listens on it.
        if (unlink(path) != 0) {
            sayFailure("admin socket: cannot replace %s: %s\n", path, strerror(errno));
            return false;
        }
    }
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        sayFailure("admin socket: %s\n", strerror(errno));
        return false;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    memcpy(address.sun_path, path, length + 1);
    // The file is made with mode 0600 by bind itself: no moment exists in
    // which another user could connect. This runs before any thread starts,
    // so the process-wide mask changes nothing else.
    mode_t oldMask = umask(0177);
    int bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    int bindError = errno;
    umask(oldMask);
    if (bound != 0 || listen(fd, adminClientsMax) != 0) {
        sayFailure("admin socket: cannot listen on %s: %s\n", path, strerror(bound != 0 ? bindError : errno));
        close(fd);
        return false;
    }
    struct stat made;
    socketInode = lstat(path, &made) == 0 ? made.st_ino : 0;
    memcpy(socketPath, path, length + 1);
    listener = fd;
    return true;
}

void pollAdminSocket() {
    if (listener < 0) return;
    acceptClients();
    for (AdminClient& c : clients) {
        if (c.fd < 0) continue;
        readClient(c);
        writeClient(c);
        // A connection that says nothing holds a place others need: once
        // its answers are out and it has been silent this long, it goes.
        if (c.fd >= 0 && c.outputLength == 0 && clockMs() - c.lastHeardMs >= idleLimitMs) closeClient(c);
    }
}

void setAdminIdleSeconds(int32_t seconds) { idleLimitMs = (uint32_t)(seconds > 0 ? seconds : 1) * 1000u; }

void closeAdminSocket() {
    if (listener < 0) return;
    // The last answers ("quit") go out if the clients take them now.
    for (AdminClient& c : clients) {
        writeClient(c);
        closeClient(c);
    }
    close(listener);
    listener = -1;
    // Only the file this server made: another may have replaced it since.
    struct stat now;
    if (lstat(socketPath, &now) == 0 && S_ISSOCK(now.st_mode) && now.st_ino == socketInode) unlink(socketPath);
}
