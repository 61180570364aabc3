#pragma once
// The machine identity: three bytes derived from properties of this computer,
// sent with every join request and shown as "%02X-%02X-%02X".
#include <cstdint>

// The seven system values the identity is made of.
struct MachineValues {
    uint32_t processors;     // P
    uint32_t processorType;  // T
    uint32_t revision;       // R, 16 bits
    uint32_t diskLow;        // Dlo: total bytes of the system volume, low 32 bits
    uint32_t diskHigh;       // Dhi: high 32 bits
    uint32_t build;          // B, 16 bits
    uint32_t versionMajor;   // Vmaj
    uint32_t versionMinor;   // Vmin
    uint32_t memory;         // M: total physical memory in bytes, 32 bits
    char name[16];           // N: at most 15 characters
    uint32_t codePage;       // CP: 932 on a Japanese system
};

extern uint8_t envId[3];

// Reads the values of the running system (a failed query counts as 0, an
// unreadable name as empty).
MachineValues readMachineValues();
// The identity of given values: their FNV-1a hash folded to 23 bits, and
// byte 2's top bit set unless the code page is 932.
void envIdFromValues(const MachineValues& values, uint8_t out[3]);
// Fills envId from this machine and returns it.
const uint8_t* computeEnvId();
