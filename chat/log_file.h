#pragma once
// The server's log file: every line of the message log appended with its
// time in UTC ("2026-12-18T19:05:03Z alpha join"), plus start-up and shutdown
// lines. Reopened on request (SIGHUP), so that logrotate can move it away.

// Opens path for appending; false, with the reason on stderr, when it cannot.
bool openLogFile(const char* path);
// Safe in a signal handler: the file is reopened before the next line.
void requestLogFileReopen();
// Reopens the file when that was requested; called every tick as well, so a
// rotated file is let go even while nothing is logged.
void serviceLogFile();
// Appends one line with the time stamp; nothing when no log file is open.
void logFileLine(const char* text);
void closeLogFile();
