#pragma once
// The service manager's notification socket (systemd's sd_notify protocol):
// one datagram of "NAME=value" lines to the Unix socket NOTIFY_SOCKET names,
// an abstract socket when the name starts with '@'. Outside a service
// manager (no NOTIFY_SOCKET) every call does nothing.
#include <cstdint>

// True when the environment names a notification socket.
bool serviceManagerListens();
// Sends the state lines ("READY=1\nSTATUS=..."); never waits. False when
// nothing listens or the datagram could not be sent.
bool notifyServiceManager(const char* state);
// The watchdog interval the unit asks for (WATCHDOG_USEC, meant for this
// process when WATCHDOG_PID is unset or names it), in microseconds; 0 when
// none is asked for.
int64_t serviceWatchdogMicros();
