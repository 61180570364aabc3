#pragma once
// The dedicated server's console: lines typed on standard input run as chat
// commands of the host.

// Once per tick on a headless host: runs every complete line waiting on stdin.
void pollServerConsole();
