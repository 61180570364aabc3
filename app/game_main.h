#pragma once
// The entry of both programs, once the room hooks are connected: returns the
// exit code (0 a clean end, 1 a failure, 2 a refused command line).
int gameMain(int argc, char** argv);
