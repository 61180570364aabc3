#pragma once
// What a program with a window adds to the run and to each of its ticks: the
// window and its events, the network dialog, the keyboard and the mouse, the
// options screen, the renderer, the models and the sound, the picture. The
// windowed program fills the table in at start-up (front/window_hooks.h);
// the program without one (korvane-server) keeps the stand-ins, which are
// what a headless run does: no key down, no window in front, nothing drawn.
#include <cstdint>

struct CommandLine;

struct FrontEnd {
    // False in a program that cannot open a window at all.
    bool (*hasWindow)();
    // Once config.dat is read, before the command line changes the settings.
    void (*settingsRead)();
    // Starts the platform; a headless run touches no display. False when it
    // cannot, said already on standard error (and in a box where one shows).
    bool (*startPlatform)(bool headless);
    // The network dialog of a run without --host or --join: it sets the role,
    // or none to end the run.
    void (*runDialog)();
    // The window, once the role is set (a windowed run), again after a game
    // that went back to the dialog; false when it cannot be made, said already.
    bool (*openWindow)(const CommandLine& line, bool again);
    // Closes the window for the network dialog.
    void (*closeWindow)();
    // The sound library, the renderer, the models and the sound of a windowed
    // run; false when one cannot start, said already.
    bool (*startDevices)();
    void (*stopDevices)();
    void (*stopPlatform)();

    // Handles one waiting window event; false when none waits.
    bool (*pumpEvent)();
    // Samples the keyboard for the tick; true while the window is in front.
    bool (*readKeys)();
    // The keys that the options screen, the chat line and a playback take.
    void (*takeKeys)(bool foreground);
    // The cursor and the mission menu's clicks.
    void (*menuInput)();
    // The keys are the player's: the window is in front and neither the chat
    // line nor the options screen has them.
    bool (*playerHasKeys)(bool foreground);
    // The keys and the mouse steer the local human.
    void (*steerLocalHuman)();
    // The end of a tick: the mouse let go unless it steered, the picture drawn.
    void (*endTick)(bool steered);
    // Waits for the next tick while the screen waits, taking window events.
    void (*waitIdle)(uint32_t deadline);
    // The tick report's lines of the window's own (--tick-report), at the end.
    void (*reportRun)();
};

extern const FrontEnd noFrontEnd;
extern FrontEnd frontEnd;
