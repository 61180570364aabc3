// The lobby script built into the fuzz target: its main becomes a function
// the target calls once per request.
#define main lobbyScriptMain
#include "tools/lobby/lobby_script.cpp"
#undef main
