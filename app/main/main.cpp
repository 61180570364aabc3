// The entry point of the game with its window.
#include "app/game_main.h"
#include "app/room_hooks.h"
#include "front/window_hooks.h"

int main(int argc, char** argv) {
    connectRoomHooks();
    connectWindowHooks();
    return gameMain(argc, argv);
}
