// The machine identity: the float32 arithmetic over seven system values.
#include "net/identity.h"

#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

uint8_t envId[3];

namespace {

// integer x float32 rounded once to float32. The integers are taken with their
// exact values: the product of a 32-bit integer and a 24-bit significand
// fits in 64 bits, and the int64 to float conversion rounds to nearest even.
float mulExact(int64_t whole, float factor) {
    int exponent = 0;
    float fraction = frexpf(factor, &exponent);
    int64_t significand = static_cast<int64_t>(ldexpf(fraction, 24));
    return ldexpf(static_cast<float>(whole * significand), exponent - 24);
}

uint8_t byteSum(float value) {
    uint8_t bytes[4];
    memcpy(bytes, &value, 4);
    return static_cast<uint8_t>(bytes[0] + bytes[1] + bytes[2] + bytes[3]);
}

uint32_t readCpuField(const char* field) {
    FILE* file = fopen("/proc/cpuinfo", "r");
    if (!file) return 0;
    char line[256];
    size_t n = strlen(field);
    uint32_t value = 0;
    while (fgets(line, sizeof line, file)) {
        if (strncmp(line, field, n) != 0) continue;
        const char* colon = strchr(line, ':');
        if (colon && (line[n] == ' ' || line[n] == '\t' || line[n] == ':')) {
            value = static_cast<uint32_t>(strtoul(colon + 1, nullptr, 10));
            break;
        }
    }
    fclose(file);
    return value;
}

bool japaneseLocale() {
    const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    for (const char* name : names) {
        const char* value = getenv(name);
        if (value && *value) return strncmp(value, "ja", 2) == 0;
    }
    return false;
}

}  // namespace

MachineValues readMachineValues() {
    MachineValues v;
    memset(&v, 0, sizeof v);
    long processors = sysconf(_SC_NPROCESSORS_CONF);
    v.processors = processors > 0 ? static_cast<uint32_t>(processors) : 0;
    // The processor type codes of the system information: 8664 for x86-64,
    // 586 for 32-bit x86; the revision is model and stepping.
#if defined(__x86_64__)
    v.processorType = 8664;
#elif defined(__i386__)
    v.processorType = 586;
#endif
    v.revision = ((readCpuField("model") & 0xFF) << 8) | (readCpuField("stepping") & 0xFF);

    struct statvfs disk;
    if (statvfs("/", &disk) == 0) {
        uint64_t total = static_cast<uint64_t>(disk.f_blocks) * disk.f_frsize;
        v.diskLow = static_cast<uint32_t>(total);
        v.diskHigh = static_cast<uint32_t>(total >> 32);
    }

    struct utsname system;
    if (uname(&system) == 0) {
        unsigned major = 0, minor = 0, patch = 0;
        sscanf(system.release, "%u.%u.%u", &major, &minor, &patch);
        v.versionMajor = major;
        v.versionMinor = minor;
        v.build = patch & 0xFFFF;
    }

    // The 32-bit memory status reports every size from 4 GiB up as 4 GiB - 1.
    struct sysinfo memory;
    if (sysinfo(&memory) == 0) {
        uint64_t total = static_cast<uint64_t>(memory.totalram) * memory.mem_unit;
        v.memory = total > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(total);
    }

    char host[256];
    if (gethostname(host, sizeof host) == 0) {
        host[sizeof host - 1] = 0;
        size_t n = strnlen(host, sizeof v.name - 1);
        memcpy(v.name, host, n);
        v.name[n] = 0;
    }

    v.codePage = japaneseLocale() ? 932 : 437;
    return v;
}

void envIdFromValues(const MachineValues& v, uint8_t out[3]) {
    float a = mulExact(v.processors, 3.12f) + mulExact(v.revision, 2.31f);
    a = a + mulExact(v.processorType, 1.23f);
    a = a + 92.0f;
    // Dlo - Dhi x 0.5: the product is a multiple of 0.5 below 2^31, so the
    // difference with a 32-bit integer is exact in double and rounds once.
    float half = mulExact(v.diskHigh, 0.5f);
    float f1 = static_cast<float>(static_cast<double>(v.diskLow) - static_cast<double>(half));
    f1 = f1 + a;
    out[0] = byteSum(f1);

    float b = mulExact(v.build / 100, 9.2f) + mulExact(v.versionMinor, 1.3f);
    b = b + mulExact(v.versionMajor, 0.7f);
    b = b + 92.0f;
    float f3 = mulExact(v.memory, 3.14f) + b;
    out[1] = byteSum(f3);

    float c = 92.0f;
    for (int32_t i = 0; i < 15 && v.name[i]; i++)
        c = c + mulExact(static_cast<int8_t>(v.name[i]), 0.721f);
    uint8_t last = static_cast<uint8_t>(byteSum(c) % 128);
    if (v.codePage != 932) last = static_cast<uint8_t>(last + 128);
    out[2] = last;
}

const uint8_t* computeEnvId() {
    envIdFromValues(readMachineValues(), envId);
    return envId;
}
