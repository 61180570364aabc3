/*
 * Talks to the service manager through environment variables and a datagram socket. The address is
 * parsed on first use and cached; the socket is opened at the first notification and kept for
 * later ones. The watchdog interval is read from the environment at each call instead.
 */
#include "platform/service_manager.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

int notifySocket = -1;
sockaddr_un notifyAddress{};
socklen_t notifyAddressLength = 0;
bool addressRead = false;

// Reads NOTIFY_SOCKET once: an absolute path, or '@' and an abstract name.
bool readNotifyAddress() {
    if (addressRead) return notifyAddressLength > 0;
    addressRead = true;
    const char* name = getenv("NOTIFY_SOCKET");
    if (!name || (name[0] != '/' && name[0] != '@')) return false;
    size_t length = strlen(name);
    // A lone '/' or '@' names nothing, and the upper limit leaves room for the terminating zero of
    // a path.
    if (length < 2 || length >= sizeof notifyAddress.sun_path) return false;
    notifyAddress.sun_family = AF_UNIX;
    memcpy(notifyAddress.sun_path, name, length);
    if (name[0] == '@') notifyAddress.sun_path[0] = '\0';
    // An abstract name is exactly its bytes, with no terminating zero.
    notifyAddressLength = (socklen_t)(offsetof(sockaddr_un, sun_path) + length + (name[0] == '/' ? 1 : 0));
    return true;
}

}  // namespace

bool serviceManagerListens() { return readNotifyAddress(); }

bool notifyServiceManager(const char* state) {
    if (!readNotifyAddress()) return false;
    if (notifySocket < 0) notifySocket = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (notifySocket < 0) return false;
    ssize_t sent = sendto(notifySocket, state, strlen(state), MSG_NOSIGNAL | MSG_DONTWAIT,
                          reinterpret_cast<const sockaddr*>(&notifyAddress), notifyAddressLength);
    return sent == (ssize_t)strlen(state);
}

int64_t serviceWatchdogMicros() {
    const char* usec = getenv("WATCHDOG_USEC");
    if (!usec || !*usec) return 0;
    if (const char* pid = getenv("WATCHDOG_PID")) {
        if (*pid && strtol(pid, nullptr, 10) != (long)getpid()) return 0;
    }
    char* end = nullptr;
    errno = 0;
    long long micros = strtoll(usec, &end, 10);
    // The whole text must be one positive number: "30000000" gives 30 seconds, while "30s" stops
    // at the 's' and gives 0, as does a value too large for long long.
    if (errno != 0 || *end != '\0' || micros <= 0) return 0;
    return (int64_t)micros;
}
