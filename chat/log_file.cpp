#include "chat/log_file.h"

#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/message_log.h"
#include "common/terminal_text.h"

namespace {

char logPath[256];
FILE* logFile = nullptr;
volatile sig_atomic_t reopenRequested = 0;
// Lines that cannot be written (a full disk) are lost: said once per file,
// on standard error and in the message log, not for every line.
bool writeFailureTold = false;
bool tellingWriteFailure = false;

void tellWriteFailure(int error) {
    if (writeFailureTold || tellingWriteFailure) return;
    writeFailureTold = true;
    char text[400];
    snprintf(text, sizeof text, "log file: cannot write %.200s: %s; its lines are lost", logPath, strerror(error));
    fprintf(stderr, "%s\n", text);
    // The message log's line goes to the tap again, which is this file.
    tellingWriteFailure = true;
    logWhite(text);
    tellingWriteFailure = false;
}

FILE* openForAppending(const char* path) {
    // "e": the file is not handed to anything the program starts.
    return fopen(path, "ae");
}

}  // namespace

bool openLogFile(const char* path) {
    closeLogFile();
    if (strlen(path) >= sizeof logPath) {
        fprintf(stderr, "log file: path too long\n");
        return false;
    }
    FILE* f = openForAppending(path);
    if (!f) {
        fprintf(stderr, "log file: cannot open %s: %s\n", path, strerror(errno));
        return false;
    }
    snprintf(logPath, sizeof logPath, "%s", path);
    logFile = f;
    writeFailureTold = false;
    logFileTap = logFileLine;  // every message-log line from now on
    return true;
}

void requestLogFileReopen() { reopenRequested = 1; }

void serviceLogFile() {
    if (!reopenRequested) return;
    reopenRequested = 0;
    if (!logFile) return;
    FILE* f = openForAppending(logPath);
    if (!f) {
        // Keep writing to the old file rather than losing the lines.
        fprintf(stderr, "log file: cannot reopen %s: %s\n", logPath, strerror(errno));
        return;
    }
    fclose(logFile);
    logFile = f;
    writeFailureTold = false;
}

void logFileLine(const char* text) {
    serviceLogFile();
    if (!logFile) return;
    time_t now = time(nullptr);
    tm utc;
    gmtime_r(&now, &utc);
    char stamp[32];
    strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    // Names and chat come from the network: a forged line break or an
    // escape sequence is written in caret form.
    if (logFormatJson) {
        char line[1024];
        formatLogJson(stamp, text, loggedEvent, line, (int32_t)sizeof line);
        fprintf(logFile, "%s\n", line);
        fflush(logFile);
        return;
    }
    char shown[2 * 256 + 1];
    showControlCharacters(text, shown, sizeof shown);
    bool written = fprintf(logFile, "%s %s\n", stamp, shown) > 0;
    written = fflush(logFile) == 0 && written;
    if (!written) {
        int error = errno;
        clearerr(logFile);
        tellWriteFailure(error);
    }
}

void closeLogFile() {
    if (logFile) fclose(logFile);
    logFile = nullptr;
    logFileTap = nullptr;
}
