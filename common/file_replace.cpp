#include "common/file_replace.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

bool replaceFile(const char* path, const void* bytes, size_t size) {
    // The whole name or none: a cut one would be some other file. The
    // process number keeps the game and korvane-config apart when both save.
    char temp[PATH_MAX + 32];
    int n = snprintf(temp, sizeof temp, "%s.%d.new", path, (int)getpid());
    if (n < 0 || (size_t)n >= sizeof temp) {
        errno = ENAMETOOLONG;
        return false;
    }
    int fd = open(temp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    int error = 0;
    const char* at = (const char*)bytes;
    for (size_t left = size; left > 0 && !error;) {
        ssize_t put = write(fd, at, left);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            error = put < 0 ? errno : EIO;
            break;
        }
        at += put;
        left -= (size_t)put;
    }
    if (!error && fsync(fd) != 0) error = errno;
    if (close(fd) != 0 && !error) error = errno;
    if (!error && rename(temp, path) != 0) error = errno;
    if (!error) return true;
    unlink(temp);
    errno = error;
    return false;
}
