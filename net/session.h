#pragma once
// The session logic of the host and the client, as the tick calls it.

// What the session asks of the rooms above it; app fills the table in at
// start-up (app/room_hooks.cpp). Every entry does nothing until then.
struct SessionHooks {
    // A client's connection ended while it held a session entry: its
    // totals go to the score file.
    void (*clientSessionEnded)();
    // Host, while recording, every 167 ticks of a match: the session table
    // goes into the replay (the replay recorder).
    void (*recordSessionTable)();
    // Playback, every tick before the client's messages are handled: the
    // replay player feeds what is due into connection 0.
    void (*playbackStep)();
};
extern SessionHooks sessionHooks;

void resetSession();
// Handles a change of netState, processes received messages, runs the replay
// step in playback and the host's pending actions.
void networkStep();
// Moves the other players' humans toward their reported states.
void moveRemoteHumans();
// Client: sends the local human's state every sixth tick.
void reportOwnHuman();
// Host: the deaths of this tick, then the wipe-out test.
void handleDeaths();
void checkWipeOut();
// Host: starts currentMission for everybody.
void startMatch();
// Host: starts `first`; a dedicated host that cannot start its files logs
// why and goes on through the rotation, and when no mission of it can start
// stays at the menu and says so once.
void startRotationMission(int32_t first);
// Host: tells every client that the mission ended (Escape during a match).
void broadcastMissionEnd();
// Host, at the end of the run: "server shutting down" to every client, and a
// short wait (a second at most) until it has left for all of them.
void announceShutdown();
