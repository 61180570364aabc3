#pragma once
// The network step of each tick, for both roles: the network's sessions with
// the host's match rules in their places.

// Follows a change of the network's state; then the host serves each
// connection, runs its clock and its bots, or the client handles what it
// received; in playback the replay feeds the client; then the host's
// pending action; last, what the step queued goes to the connections.
void networkStep();
// Host: one pass over the connection slots (admission, messages, the
// moderation and pings of each, the leaving ones), then the match clock and
// the shooters' views.
void hostConnectionStep();
