#pragma once
// The senders of the simulation's messages (fx/sent_messages.h): each builds
// its message from the kind's layout and queues it, to the host or to every
// client.

// Puts them into the simulation's table. Start-up does it (app/room_hooks.cpp),
// and so do the in-process tests and benchmarks that run a match without it.
void connectSimMessages();
