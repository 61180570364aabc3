#pragma once
// The server's metrics over HTTP (GET /metrics, the Prometheus text format),
// served by a thread of its own: the tick only hands over a finished text
// now and then, and a slow or hostile scraper costs that thread alone.
#include <cstdint>

constexpr int32_t metricsTextMax = 32 * 1024;

// Listens on address (IPv4 or IPv6 text) and port; false with the reason in
// `why` (at most whySize bytes) when it cannot.
bool openMetricsEndpoint(const char* address, int32_t port, char* why, int32_t whySize);
// Replaces the text scrapes are answered with (cut at metricsTextMax).
void publishMetrics(const char* text, int32_t length);
// Stops the thread and closes the socket.
void closeMetricsEndpoint();
// The port listened on (the kernel's choice for port 0), 0 while closed.
int32_t metricsPort();
