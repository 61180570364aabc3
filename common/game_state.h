#pragma once
// Game-wide state variables, process globals, zero at start unless noted.
// The main thread owns them; network threads never touch them, except the
// atomic ones, which the lobby announcer reads.
#include <atomic>
#include <cstdint>

enum GameState : int32_t {
    MissionSelect = 1,
    Briefing = 2,
    Playing = 3,
    Waiting = 5,
};

// What this machine is in the network session.
enum NetRole : int32_t {
    RoleNone = -1,  // the network dialog was cancelled
    RoleHost = 0,
    RoleClient = 1,
};

enum ReplayMode : int32_t {
    ReplayOff = 0,
    ReplayRecording = 1,  // host: broadcasts also go to replay.dat
    ReplayPlayback = 2,   // a spectator plays replay.dat back
};

// The network session's state as the transport publishes it in netState.
enum NetState : int32_t {
    NetIdle = 0,
    NetStarting = 1,  // connecting (client) or opening the listener (host)
    NetUp = 2,
    NetDown = 3,      // the connection was lost or could not be made
};

extern int32_t netRole;         // a NetRole
extern int32_t replayMode;      // a ReplayMode
extern int32_t debugMode;       // 0 normal, 1 "a", 2 "b": network thread pacing
extern int32_t gameState;       // a GameState
extern int32_t localSlot;       // human slot whose view is drawn and input sampled
extern int32_t frameCount;      // ticks since start
extern int32_t stateCounter;    // menu scroll in MissionSelect, fade-in in Playing
extern int32_t savedScroll;     // menu fade-in in MissionSelect, else the saved scroll
extern int32_t currentMission;  // mission being played; on the host's menu: hover row, -1, -2, -3
extern int32_t lastMission;     // -1 at start; the mission the host started last
extern int32_t running;         // the main loop runs while non-zero
extern std::atomic<int32_t> seenNetState;  // netState (a NetState) as last seen by the tick
extern int32_t spectateRandom;  // host: the view jumps to a random slot every 133 ticks
extern int32_t autoPlay;        // client: the automatic player drives the local slot
extern int32_t hudMode;         // 0 full, 1 reduced, 2 none
extern int32_t showOwnBody;     // Home key toggles it

// Run options that are not part of the original state table.
extern int32_t headlessRun;     // 1: no window, no renderer, no sound; log lines go to stdout
// 1 once the run ends for a failure (a fatal data-file error, a host that
// cannot listen, a headless client whose connection ended): the exit code.
extern int32_t runFailed;

// Back to the mission menu (a match ended, a connection came up): the menu
// gets back the scroll it had.
void returnToMissionSelect();
