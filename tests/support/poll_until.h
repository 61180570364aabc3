#pragma once
// Polls done() every 50 ms until it holds or timeoutMs have passed: a loaded
// machine may take seconds to draw, join or save what a test asked for.
#include <chrono>
#include <thread>

template <typename Done>
bool pollUntil(int timeoutMs, Done done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}
