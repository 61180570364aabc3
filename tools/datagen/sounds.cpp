#include "tools/datagen/sounds.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "common/units.h"

constexpr int maxSoundSamples = soundRate * 2;
static float samples[maxSoundSamples];
static int sampleCount;
static uint32_t noiseState;

static float whiteNoise() {
    noiseState = noiseState * 1664525u + 1013904223u;
    return float(int32_t(noiseState) >> 8) / 8388608.0f;
}

static void startSound(float seconds, uint32_t seed) {
    sampleCount = int(seconds * soundRate);
    if (sampleCount > maxSoundSamples) sampleCount = maxSoundSamples;
    for (int i = 0; i < sampleCount; i++) samples[i] = 0;
    noiseState = seed;
}

// Noise through two one-pole low-passes whose cut-off moves from `from` to
// `to` (0..1 of the band), fading with a time constant of `decay` seconds.
static void addNoiseBurst(float start, float gain, float decay, float from, float to) {
    float lp = 0, lp2 = 0;
    for (int i = int(start * soundRate); i < sampleCount; i++) {
        float t = float(i) / soundRate - start;
        float k = from + (to - from) * fminf(1.0f, t / (decay * 3));
        lp += (whiteNoise() - lp) * k;
        lp2 += (lp - lp2) * k;
        samples[i] += lp2 * gain * expf(-t / decay);
    }
}

// A sine gliding from freqFrom towards freqTo with time constant sweep.
static void addTone(float start, float gain, float decay, float freqFrom, float freqTo, float sweep) {
    float phase = 0;
    for (int i = int(start * soundRate); i < sampleCount; i++) {
        float t = float(i) / soundRate - start;
        float f = freqTo + (freqFrom - freqTo) * expf(-t / sweep);
        phase += 2.0f * kPi * f / soundRate;
        samples[i] += sinf(phase) * gain * expf(-t / decay);
    }
}

static bool saveSound(const char* dataDir, const char* name) {
    char path[512];
    snprintf(path, sizeof path, "%s/sound/%s", dataDir, name);
    float peak = 0.0001f;
    for (int i = 0; i < sampleCount; i++) peak = fmaxf(peak, fabsf(samples[i]));
    FILE* f = fopen(path, "wb");
    if (!f) {
        fprintf(stderr, "datagen: cannot write %s\n", path);
        return false;
    }
    uint32_t dataBytes = uint32_t(sampleCount) * 2;
    unsigned char h[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0,
                           1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 16, 0, 'd', 'a', 't', 'a'};
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; i++) h[at + i] = (v >> (8 * i)) & 255;
    };
    put32(4, 36 + dataBytes);
    put32(24, soundRate);
    put32(28, soundRate * 2);
    put32(40, dataBytes);
    bool ok = fwrite(h, 1, 44, f) == 44;
    // Normalised to 90% of full scale, with 2 ms fades at both ends against clicks.
    for (int i = 0; i < sampleCount && ok; i++) {
        float edge = fminf(1.0f, fminf(float(i), float(sampleCount - 1 - i)) / (0.002f * soundRate));
        int v = int(samples[i] / peak * 29490.0f * edge);
        unsigned char b[2] = {uint8_t(v & 255), uint8_t((v >> 8) & 255)};
        ok = fwrite(b, 1, 2, f) == 2;
    }
    ok = fclose(f) == 0 && ok;
    if (!ok) fprintf(stderr, "datagen: cannot write %s\n", path);
    return ok;
}

int writeAllSounds(const char* dataDir) {
    int failed = 0;
    startSound(0.30f, 11);  // bang1: a pistol's short crack
    addNoiseBurst(0, 1.0f, 0.035f, 0.9f, 0.25f);
    addTone(0, 0.5f, 0.04f, 240, 110, 0.02f);
    failed += !saveSound(dataDir, "bang1.wav");
    startSound(0.55f, 12);  // bang2: a rifle, bright with an echo
    addNoiseBurst(0, 1.0f, 0.05f, 1.0f, 0.35f);
    addNoiseBurst(0.09f, 0.35f, 0.12f, 0.3f, 0.1f);
    addTone(0, 0.4f, 0.06f, 180, 80, 0.03f);
    failed += !saveSound(dataDir, "bang2.wav");
    startSound(0.60f, 13);  // bang3: a heavy pistol, a deep boom
    addNoiseBurst(0, 0.9f, 0.06f, 0.6f, 0.12f);
    addTone(0, 0.9f, 0.12f, 150, 55, 0.05f);
    failed += !saveSound(dataDir, "bang3.wav");
    startSound(0.18f, 14);  // bang4: a submachine gun, tight and snappy
    addNoiseBurst(0, 1.0f, 0.022f, 1.0f, 0.5f);
    addTone(0, 0.3f, 0.02f, 400, 200, 0.01f);
    failed += !saveSound(dataDir, "bang4.wav");
    startSound(0.40f, 15);  // bang5: a mid-size rifle with the ring of its action
    addNoiseBurst(0, 1.0f, 0.04f, 0.8f, 0.3f);
    addTone(0.005f, 0.25f, 0.09f, 1850, 1800, 0.1f);
    addTone(0, 0.5f, 0.05f, 200, 90, 0.03f);
    failed += !saveSound(dataDir, "bang5.wav");
    startSound(0.12f, 16);  // hit1: a bullet in a wall, a dry chip
    addNoiseBurst(0, 1.0f, 0.015f, 0.95f, 0.6f);
    addTone(0, 0.3f, 0.01f, 900, 600, 0.01f);
    failed += !saveSound(dataDir, "hit1.wav");
    startSound(0.16f, 17);  // hit2: a bullet in a body, a low thump
    addNoiseBurst(0, 0.7f, 0.03f, 0.15f, 0.05f);
    addTone(0, 1.0f, 0.04f, 130, 70, 0.03f);
    failed += !saveSound(dataDir, "hit2.wav");
    startSound(0.40f, 18);  // hit3: a ricochet, a falling whine
    addNoiseBurst(0, 0.6f, 0.01f, 0.9f, 0.6f);
    addTone(0.01f, 0.6f, 0.15f, 3200, 1200, 0.2f);
    failed += !saveSound(dataDir, "hit3.wav");
    startSound(1.40f, 19);  // bang: the grenade, a long rumble
    addNoiseBurst(0, 1.0f, 0.25f, 0.5f, 0.03f);
    addTone(0, 0.8f, 0.3f, 90, 35, 0.2f);
    addNoiseBurst(0.15f, 0.3f, 0.4f, 0.05f, 0.02f);
    failed += !saveSound(dataDir, "bang.wav");
    startSound(0.30f, 20);  // hyu: a bullet passing by, a hiss that rises and falls
    for (int i = 0; i < sampleCount; i++) {
        float t = float(i) / soundRate;
        float env = expf(-(t - 0.1f) * (t - 0.1f) / 0.002f);
        samples[i] = whiteNoise() * env * 0.3f + sinf(2.0f * kPi * (2600.0f * t - 2500.0f * t * t)) * env;
    }
    failed += !saveSound(dataDir, "hyu.wav");
    startSound(0.15f, 21);  // ka: a silenced shot, a puff and the click of the slide
    addNoiseBurst(0, 1.0f, 0.025f, 0.25f, 0.08f);
    addNoiseBurst(0.03f, 0.4f, 0.006f, 0.95f, 0.9f);
    failed += !saveSound(dataDir, "ka.wav");
    startSound(0.45f, 22);  // can: a tin can, ringing inharmonic partials
    addNoiseBurst(0, 0.4f, 0.006f, 0.9f, 0.9f);
    addTone(0, 0.6f, 0.10f, 1320, 1320, 1);
    addTone(0, 0.4f, 0.07f, 2870, 2870, 1);
    addTone(0, 0.3f, 0.05f, 4410, 4410, 1);
    failed += !saveSound(dataDir, "can.wav");
    startSound(0.16f, 23);  // cco: a grenade bouncing, a metallic clink
    addNoiseBurst(0, 0.6f, 0.008f, 0.8f, 0.7f);
    addTone(0, 0.5f, 0.03f, 2400, 2300, 1);
    addTone(0, 0.3f, 0.02f, 5200, 5100, 1);
    failed += !saveSound(dataDir, "cco.wav");
    startSound(0.22f, 24);  // dan: cardboard, a dull papery thud
    addNoiseBurst(0, 1.0f, 0.04f, 0.2f, 0.1f);
    addTone(0, 0.5f, 0.05f, 180, 120, 0.05f);
    failed += !saveSound(dataDir, "dan.wav");
    return failed;
}
