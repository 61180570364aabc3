// The machine identity: a hash of seven system values.
#include "net/identity.h"

#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

uint8_t envId[3];

namespace {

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

// FNV-1a, 64 bits: every byte of every value moves every bit of the result,
// so machines that differ anywhere (two names whose characters add up to
// the same sum, say) differ in their identities but for one pair in 2^23.
namespace {

constexpr uint64_t fnvOffset = 14695981039346656037ull;
constexpr uint64_t fnvPrime = 1099511628211ull;

uint64_t hashBytes(uint64_t h, const uint8_t* bytes, size_t n) {
    for (size_t i = 0; i < n; i++) {
        h ^= bytes[i];
        h *= fnvPrime;
    }
    return h;
}

uint64_t hashWord(uint64_t h, uint32_t value) {
    const uint8_t bytes[4] = {(uint8_t)value, (uint8_t)(value >> 8), (uint8_t)(value >> 16), (uint8_t)(value >> 24)};
    return hashBytes(h, bytes, 4);
}

}  // namespace

void envIdFromValues(const MachineValues& v, uint8_t out[3]) {
    // The values in a fixed order, each as four little-endian bytes, then
    // the name's characters and a zero: the same bytes on every platform.
    uint64_t h = fnvOffset;
    const uint32_t words[] = {v.processors, v.processorType, v.revision,     v.diskLow,     v.diskHigh,
                              v.build,      v.versionMajor,  v.versionMinor, v.memory};
    for (uint32_t w : words) h = hashWord(h, w);
    size_t n = strnlen(v.name, 15);
    h = hashBytes(h, reinterpret_cast<const uint8_t*>(v.name), n);
    const uint8_t end = 0;
    h = hashBytes(h, &end, 1);
    uint32_t folded = (uint32_t)(h ^ (h >> 32));
    out[0] = (uint8_t)folded;
    out[1] = (uint8_t)(folded >> 8);
    // The top bit of byte 2 still tells the code page, as it always has.
    out[2] = (uint8_t)(((folded >> 16) & 0x7F) | (v.codePage != 932 ? 0x80 : 0));
}

const uint8_t* computeEnvId() {
    envIdFromValues(readMachineValues(), envId);
    return envId;
}
