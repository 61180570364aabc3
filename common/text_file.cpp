/*
 * Loads a small text file whole into the caller's buffer, then hands it out line by line without
 * copying. The length the reader returns is the bound the line splitter takes, and the caller
 * keeps the offset between calls, starting it at 0. Each line points into the text, so the buffer
 * must outlive it.
 */
#include "common/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

int32_t readTextFile(const char* path, char* out, char* reason, int32_t reasonSize, int* openError) {
    out[0] = 0;
    if (openError) *openError = 0;
    // Without O_NONBLOCK the open of a FIFO waits for a writer.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (openError) *openError = errno;
        snprintf(reason, (size_t)reasonSize, "cannot open %s: %s", path, strerror(errno));
        return -1;
    }
    struct stat s;
    if (fstat(fd, &s) != 0) {
        snprintf(reason, (size_t)reasonSize, "cannot read %s: %s", path, strerror(errno));
        close(fd);
        return -1;
    }
    if (!S_ISREG(s.st_mode)) {
        snprintf(reason, (size_t)reasonSize, "%s is not a regular file", path);
        close(fd);
        return -1;
    }
    // The size is checked again while reading: the file may grow meanwhile.
    int32_t length = 0;
    bool tooLarge = s.st_size > textFileMax;
    while (!tooLarge) {
        // Asks for up to one byte past the limit: a total of 65537 shows a file that grew after
        // fstat, while 65536 still leaves room for the NUL.
        ssize_t n = read(fd, out + length, (size_t)(textFileMax + 1 - length));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            snprintf(reason, (size_t)reasonSize, "cannot read %s: %s", path, strerror(errno));
            close(fd);
            out[0] = 0;
            return -1;
        }
        if (n == 0) break;
        length += (int32_t)n;
        tooLarge = length > textFileMax;
    }
    close(fd);
    if (tooLarge) {
        snprintf(reason, (size_t)reasonSize, "%s is larger than %d KB", path, (int)(textFileMax / 1024));
        out[0] = 0;
        return -1;
    }
    out[length] = 0;
    return length;
}

bool nextTextLine(const char* text, int32_t length, int32_t* at, TextLine* line) {
    if (*at < 0 || *at >= length) return false;
    const char* start = text + *at;
    const char* end = (const char*)memchr(start, '\n', (size_t)(length - *at));
    int32_t n = end ? (int32_t)(end - start) : length - *at;
    *at += n + (end ? 1 : 0);
    // For "a\r\nb" from offset 0 the line is "a" with length 1, yet the offset is already 3, past
    // both end bytes.
    if (n > 0 && start[n - 1] == '\r') n--;
    *line = TextLine{start, n};
    return true;
}
