#pragma once
// The session logic of the host and the client, as the tick and the rooms
// above the network call it. The host's match rules and the order of one
// network step are the match room's (match/network_step.h).
#include <cstdint>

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
    // Host: the join request of connection c, asking for name, was refused
    // for reason (the host's bots tell why one of them could not join).
    void (*joinRefused)(int32_t c, const char* name, const char* reason);
};
extern SessionHooks sessionHooks;
// The table as it is before start-up: every entry does nothing.
extern const SessionHooks noSessionHooks;

// Client: the text of the host's last notice ("" none yet), and 1 once a
// connection that was up has ended; a game with a window then shows both,
// with why it ended (clientConnectionEnd(), net/transport.h), in the
// network dialog.
extern char lastHostNotice[100];
extern int32_t connectionLost;
extern char connectionLostReason[96];  // clientConnectionEnd() as it was then

void resetSession();
// Client, on MissionStart (and a playback jumping back to a checkpoint):
// the mission starts and the humans are seated from the session table.
void startClientMatch(int32_t mission);
// The start of each network step: follows a change of netState (the
// client's join request, the host's or client's end when it goes down) and
// returns the state this step works with.
int32_t followNetState();
// Client: handles the messages received, keeps the connection alive, runs
// the shown clock and the client's own checks.
void clientStep();
// Moves the other players' humans toward their reported states.
void moveRemoteHumans();
// Client: sends the local human's state every sixth tick.
void reportOwnHuman();
// Fills every human's controller from the session table: -1 for all, then
// each active entry's seat.
void rebuildControllers();
// Copies each active entry's human into its movement target with steps 0.
void setTargetsFromHumans();
// Host: tells every client that the mission ended (Escape during a match).
void broadcastMissionEnd();
// Host, at the end of the run: "server shutting down" to every client, and a
// short wait (a second at most) until it has left for all of them.
void announceShutdown();
