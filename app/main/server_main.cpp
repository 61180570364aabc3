// The entry point of the program without a window: the dedicated host and
// the headless bots it starts, with the game's command line.
#include "app/game_main.h"
#include "app/room_hooks.h"

int main(int argc, char** argv) {
    connectRoomHooks();
    return gameMain(argc, argv);
}
