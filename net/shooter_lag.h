#pragma once
// The host's estimate of how far each player's screen lags behind the host's
// own picture of the other humans, from the host's own ping measurements
// (never from anything a client claims).
//
// The host and every client move the other humans toward the same reports
// over the same six steps, so the reports' own delay is in the host's picture
// as much as in the shooter's and drops out. What remains: a report the host
// relays reaches the shooter one way later, waits there for his next tick,
// and his Shot comes back the other way and waits for the host's next tick:
// the path of a Ping and its Pong, which is what the ping measures. He aims
// at the bodies his last tick left on the screen, one tick before the tick
// in which he fires: one tick more.
#include <cstdint>

// Smoothing of the round trips: each new one counts this much.
constexpr float pingWeight = 0.25f;

// A Pong arrived on slot c, ms after its Ping was sent.
void notePingMeasured(int32_t c, int32_t ms);
// The round trips of slot c are forgotten (admission).
void forgetPings(int32_t c);
// Sets every human's view lag from the pings of the player steering it;
// once per network step on the host.
void updateShooterViews();
