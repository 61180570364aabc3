// Recording to replay.dat and playing it back, on real files in a directory
// of their own, with a clock the test moves.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>
#include <algorithm>
#include <atomic>
#include <limits>
#include <regex>

#include "chat/message_log.h"
#include "common/game_state.h"
#include "common/network_settings.h"
#include "net/host_state.h"
#include "net/protocol.h"
#include "net/session_table.h"
#include "net/transport.h"
#include "platform/clock.h"
#include "net/match_clock_view.h"
#include "replay/replay.h"
#include "replay/match_snapshot.h"
#include "replay/replay_file.h"
#include "sim/human.h"
#include "tests/replay/fresh_client.h"
#include "tests/replay/test_clock.h"
#include "world/articles.h"
#include "world/ground_weapon_table.h"
#include "world/mission_table.h"

namespace fs = std::filesystem;

namespace {

// One record as these tests handle it, whether written by hand, read from the file or taken from
// the queue. drain() leaves time at 0, because takeMessage hands back only the payload, its length
// and its kind.
struct Record {
    uint32_t time;
    uint8_t kind;
    std::string payload;
};

// Makes a payload that can be told from its neighbours. Byte i is index * 31 + i cut to eight
// bits, so index 1 starts 31, 32, 33 and index 2 starts 62. Indexes up to 255 differ in their
// first byte, so a lost, swapped or shifted record shows in the comparison.
std::string payloadOf(int index, size_t length) {
    std::string p(length, '\0');
    for (size_t i = 0; i < length; i++) p[i] = (char)(index * 31 + i);
    return p;
}

// Gives each test an empty folder as its working directory, a fresh client and a clock that moves
// only when testNow is changed. The program names its files relative to the working directory, so
// replay.dat and its kept copies land in that folder. Replay mode is 0 when idle, 1 while
// recording and 2 while playing back.
class Replay : public ::testing::Test {
protected:
    fs::path dir, home;

    void SetUp() override {
        home = fs::current_path();
        const char* test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The process number and the test's name keep test programs running side by side out of
        // each other's folders.
        dir = fs::temp_directory_path() / ("korvane_replay_" + std::to_string(getpid()) + "_" + test);
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
        replayMode = 0;
        maxPlayers = 12;
        startFreshClient();
    }
    // The order matters: the copy must be finished while the working directory is still the test's
    // folder, and the folder must be left before it is deleted.
    void TearDown() override {
        finishKeepingRecording();  // its copy goes into this test's folder
        resetConnection(0);
        setClockSource(nullptr);
        replayMode = 0;
        fs::current_path(home);
        fs::remove_all(dir);
    }

    // Reads replay.dat by hand rather than through the program's own reader, so a mistake shared
    // by its writer and reader cannot hide. A record is a seven byte header, low bytes first (time
    // in 0 to 3, payload length in 4 and 5, kind in 6), then the payload.
    static std::vector<Record> readFile() {
        std::ifstream in(replayFileName, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<Record> records;
        size_t at = 0;
        while (at + 7 <= bytes.size()) {
            const uint8_t* b = (const uint8_t*)bytes.data() + at;
            // The bytes 32 00 00 00 (hex) give 50 ms. The top byte is made unsigned before its
            // shift, since a value of 128 or more would otherwise be shifted into the sign bit of
            // an int.
            uint32_t time = b[0] | b[1] << 8 | b[2] << 16 | (uint32_t)b[3] << 24;
            size_t length = b[4] | b[5] << 8;
            // An ASSERT cannot be used in a function that returns a value, so the loop goes on
            // after a failure: substr takes what is there, and the position passes the end and
            // stops the loop.
            EXPECT_LE(at + 7 + length, bytes.size()) << "record at " << at << " cut short";
            records.push_back({time, b[6], bytes.substr(at + 7, length)});
            at += 7 + length;
        }
        // One to six bytes left over are too few for a header and end the loop, so they are caught
        // here.
        EXPECT_EQ(at, bytes.size());
        return records;
    }
    // Replaces replay.dat with the given records. The tail is added byte for byte, without a
    // header, which is how the tests make damaged endings. The length field holds the low 16 bits
    // of the payload's size and is not checked, so a size over the limit can be written.
    static void writeFile(const std::vector<Record>& records, const std::string& tail = "") {
        std::ofstream out(replayFileName, std::ios::binary);
        for (const Record& r : records) {
            uint8_t header[7] = {(uint8_t)r.time, (uint8_t)(r.time >> 8), (uint8_t)(r.time >> 16),
                                 (uint8_t)(r.time >> 24), (uint8_t)r.payload.size(),
                                 (uint8_t)(r.payload.size() >> 8), r.kind};
            out.write((const char*)header, 7);
            out << r.payload;
        }
        out << tail;
    }
    // Everything waiting in connection 0's incoming queue.
    static std::vector<Record> drain() {
        std::vector<Record> taken;
        static uint8_t payload[maxPayload];
        int32_t length = 0;
        uint8_t kind = 0;
        while (takeMessage(0, payload, &length, &kind))
            taken.push_back({0, kind, std::string((const char*)payload, (size_t)length)});
        return taken;
    }
    // The log is a ring, and the entry at the write position is the next to be overwritten, hence
    // the oldest. Starting there and wrapping round gives the lines oldest first; entries never
    // filled have length 0 and are left out.
    static std::vector<std::string> logged() {
        std::vector<std::string> lines;
        for (int i = 0; i < logLineCount; i++) {
            const LogEntry& e = logLines[(logWritePos + i) % logLineCount];
            if (e.length > 0) lines.push_back(e.text);
        }
        return lines;
    }
    // Checks the shape of a dated text record without knowing the date: the separators must stand
    // at places 0, 5, 8, 11 and 14, and the word begins at 18. With the closing bracket that makes
    // 19 characters more than the word, so "start of record" needs 34. The digits themselves are
    // not checked, but the payload must end in a zero byte.
    static bool isTextRecord(const Record& r, const std::string& word) {
        if (r.kind != Chat || r.payload.empty() || r.payload.back() != '\0') return false;
        std::string text = r.payload.c_str();
        return text.size() == 19 + word.size() && text.front() == '<' && text[5] == '-' && text[8] == '/' &&
               text[11] == '-' && text[14] == ':' && text.substr(18) == word + ">";
    }
};

TEST_F(Replay, ARecordingWithNoClientHoldsEveryBroadcastBetweenItsTextRecords) {
    // The closing session table has one entry for each allowed player, so this 4 is what the size
    // check on that record counts on.
    maxPlayers = 4;
    ASSERT_TRUE(startRecording());
    EXPECT_EQ(replayMode, 1);
    uint8_t out[maxPayload];
    testNow += 50;
    int32_t n = encodeMessage(out, noticeMessage("alpha join", 0xFF00FF00u));
    broadcastMessage(out, n, Notice, -1);
    testNow += 25;
    n = encodeMessage(out, MissionStartMessage{.mission = 3});
    broadcastMessage(out, n, MissionStart, -1);
    // A message without a payload is still a record: a header with length 0.
    broadcastMessage(nullptr, 0, MissionEnd, -1);
    testNow += 5;
    stopRecording();
    EXPECT_EQ(replayMode, 0);

    // Times count from the start of the recording: 50 for the notice, 50 + 25 = 75 for the two
    // mission records, and 80 for the session table. The table and the closing text are added by
    // stopRecording itself.
    std::vector<Record> records = readFile();
    ASSERT_EQ(records.size(), 6u);
    EXPECT_TRUE(isTextRecord(records[0], "start of record")) << records[0].payload;
    EXPECT_EQ(records[0].time, 0u);
    EXPECT_EQ(records[1].kind, Notice);
    EXPECT_EQ(records[1].time, 50u);
    EXPECT_EQ(std::string(records[1].payload.c_str()), "alpha join");
    // A notice is stored at its full message length, not cut at the end of its text, as the text
    // field has a fixed width.
    EXPECT_EQ(records[1].payload.size(), (size_t)messageLength(Notice));
    EXPECT_EQ(records[2].kind, MissionStart);
    EXPECT_EQ(records[2].time, 75u);
    EXPECT_EQ(records[2].payload, std::string("\3\0\0\0", 4));
    EXPECT_EQ(records[3].kind, MissionEnd);
    EXPECT_EQ(records[3].payload, "");
    EXPECT_EQ(records[4].kind, SessionTable);
    EXPECT_EQ(records[4].payload.size(), 4u * sessionEntryLength);
    EXPECT_EQ(records[4].time, 80u);
    EXPECT_TRUE(isTextRecord(records[5], "end of record")) << records[5].payload;
}

TEST_F(Replay, ALargestRecordThatNoLongerFitsFlushesTheBufferFirst) {
    ASSERT_TRUE(startRecording());
    std::string small = payloadOf(1, 1000);
    // Each small record takes 1007 bytes and the largest 2055. The loop stops once a small and a
    // largest record would no longer fit together, so the one small record added after it still
    // fits but leaves less than 2055 bytes free.
    while (replayState.position + 7 + (int32_t)small.size() + 7 + 2048 <= replayBufferSize)
        recordMessage(small.data(), (int32_t)small.size(), Chat);
    recordMessage(small.data(), (int32_t)small.size(), Chat);
    int32_t filled = replayState.position;
    ASSERT_GT(filled + 7 + 2048, replayBufferSize);
    EXPECT_EQ(fs::file_size(replayFileName), 0u);  // nothing written before the buffer is full

    std::string largest = payloadOf(2, 2048);
    recordMessage(largest.data(), 2048, Shot);
    // The file grows by exactly what was held before, so the buffer was written out first and the
    // large record was then put at its start, not split across the two.
    EXPECT_EQ(fs::file_size(replayFileName), (uintmax_t)filled);
    EXPECT_EQ(replayState.position, 7 + 2048);
    recordMessage(largest.data(), 2049, Shot);  // not a payload the wire could carry
    EXPECT_EQ(replayState.position, 7 + 2048);
    stopRecording();

    std::vector<Record> records = readFile();
    ASSERT_GE(records.size(), 4u);
    // Counting from the end: the closing text, the session table, then the last recorded message.
    // The one of 2049 bytes is therefore nowhere in the file.
    EXPECT_EQ(records[records.size() - 3].payload, largest);
    EXPECT_EQ(records[records.size() - 2].kind, SessionTable);
}

TEST_F(Replay, WhatWasRecordedReachesTheFileWithinASecond) {
    ASSERT_TRUE(startRecording());
    uint8_t out[maxPayload];
    int32_t n = encodeMessage(out, noticeMessage("alpha join", 0xFF00FF00u));
    broadcastMessage(out, n, Notice, -1);
    // One millisecond short of the limit; the further 1 ms below makes the full 1000 at which the
    // buffer is written.
    testNow += 999;
    serviceRecording();
    EXPECT_EQ(fs::file_size(replayFileName), 0u) << "written before its second was up";
    testNow += 1;
    int32_t held = replayState.position;
    serviceRecording();
    EXPECT_EQ(fs::file_size(replayFileName), (uintmax_t)held);
    EXPECT_EQ(replayState.position, 0);
    // The file as a crash leaves it: whole records in the usual layout.
    std::vector<Record> records = readFile();
    // The session table and closing text are missing here because only stopRecording adds them.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_TRUE(isTextRecord(records[0], "start of record")) << records[0].payload;
    EXPECT_EQ(std::string(records[1].payload.c_str()), "alpha join");
    // A quiet second writes nothing new; the next broadcast goes a second later.
    testNow += 1000;
    serviceRecording();
    EXPECT_EQ(fs::file_size(replayFileName), (uintmax_t)held);
    broadcastMessage(nullptr, 0, MissionEnd, -1);
    testNow += 1000;
    serviceRecording();
    EXPECT_EQ(readFile().size(), 3u);
    stopRecording();
    // The three records so far and the two that stopping adds.
    EXPECT_EQ(readFile().size(), 5u);
}

TEST_F(Replay, AFileThatCannotBeAppendedToStopsTheRecording) {
    ASSERT_TRUE(startRecording());
    fs::remove(replayFileName);
    // A directory under the file's name makes every attempt to open it for writing fail, even when
    // the tests run as root, which a read-only file would not.
    fs::create_directory(replayFileName);
    stopRecording();
    EXPECT_EQ(replayMode, 0);
    EXPECT_EQ(logged(), std::vector<std::string>{"replay file open error"});
    // Nothing more is recorded until the next start.
    recordMessage("x", 1, Chat);
    // With no recording running, recordMessage must leave the buffer alone; otherwise this byte
    // would turn up in the next recording.
    EXPECT_EQ(replayState.position, 0);
    // A file that cannot be created refuses the start ("record error").
    EXPECT_FALSE(startRecording());
    EXPECT_EQ(replayMode, 0);
    fs::remove(replayFileName);
    EXPECT_TRUE(startRecording());
    stopRecording();
    std::vector<Record> records = readFile();
    // Only the opening text, the session table and the closing text: nothing of the failed
    // recording or of the message sent between the two is carried over.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_TRUE(isTextRecord(records[0], "start of record"));
}

// On a full disk the recording stops and says so, and a host that records
// every match does not start again (each start would empty replay.dat).
TEST_F(Replay, AFullDiskStopsTheRecordingForGood) {
    // The device /dev/full can be opened, but writes to it fail with "no space left". The start
    // therefore succeeds and the failure comes only when the buffer is first written, a second
    // later.
    fs::create_symlink("/dev/full", replayFileName);
    recordEveryMatch = 1;
    netRole = RoleHost;
    gameState = Playing;
    testing::internal::CaptureStderr();
    recordMatchesStep();
    ASSERT_EQ(replayMode, 1) << "the match's recording did not start";
    broadcastMessage("hello", 6, Chat, -1);
    testNow += 1000;
    serviceRecording();
    EXPECT_EQ(replayMode, 0);
    // The host is still in the same match, which is what made recordMatchesStep start the
    // recording before. Ten more ticks show that clearing recordEveryMatch holds it back.
    for (int tick = 0; tick < 10; tick++) {
        recordMatchesStep();
        testNow += 30;
    }
    std::string said = testing::internal::GetCapturedStderr();
    // These globals are shared by the tests of this process, so they are put back before the
    // checks.
    gameState = MissionSelect;
    netRole = 0;
    EXPECT_EQ(replayMode, 0) << "the recording started again";
    EXPECT_EQ(recordEveryMatch, 0);
    std::vector<std::string> lines = logged();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "record stopped: disk full"), 1) << said;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "record start"), 1);
    EXPECT_EQ(said, "record stopped: disk full (./replay.dat)\n");
    // The failed recording must not be removed or replaced: the name still leads to the device.
    EXPECT_TRUE(fs::is_symlink(replayFileName));
    recordEveryMatch = 0;
}

TEST_F(Replay, RecordsDueTogetherBeyondTheQueueAllArriveOverTheNextTicks) {
    std::vector<Record> records;
    // All are due at time 0 and their lengths run from 10 to 59 bytes, so both a lost record and a
    // wrong length would show.
    for (int i = 0; i < 50; i++) records.push_back({0, Chat, payloadOf(i, 10 + i)});
    writeFile(records);
    startPlayback();
    ASSERT_EQ(replayMode, 2);
    std::vector<Record> taken;
    for (int tick = 0; tick < 4 && replayMode == 2; tick++) {
        playbackStep();
        std::vector<Record> now = drain();
        // The first tick fills the queue and no more. What did not fit has to wait for the next
        // tick, after the queue was emptied, rather than be dropped.
        if (tick == 0) { EXPECT_EQ(now.size(), (size_t)queueEntries); }
        taken.insert(taken.end(), now.begin(), now.end());
    }
    ASSERT_EQ(taken.size(), records.size());
    for (size_t i = 0; i < records.size(); i++) EXPECT_EQ(taken[i].payload, records[i].payload) << i;
    EXPECT_EQ(replayMode, 0);
    EXPECT_EQ(logged(), (std::vector<std::string>{"replay start", "replay end"}));
}

TEST_F(Replay, RecordsArriveAtTheirRecordedTimes) {
    writeFile({{0, Notice, "a"}, {100, Notice, "b"}, {100, Notice, "c"}, {250, MissionEnd, ""}});
    startPlayback();
    // The clock has not moved since startPlayback, so this is the playback's time 0 and the steps
    // below are offsets from it.
    uint32_t start = testNow;
    struct Step {
        uint32_t at;
        size_t arrivals;
    };
    // Each time is tried one millisecond early and then exactly: a record due at 100 does not
    // arrive at 99, and both records of that time arrive together at 100.
    for (Step s : {Step{0, 1}, Step{99, 0}, Step{100, 2}, Step{249, 0}, Step{250, 1}}) {
        testNow = start + s.at;
        playbackStep();
        EXPECT_EQ(drain().size(), s.arrivals) << "at " << s.at;
    }
    // Handing over the last record does not end the playback. The next step, which finds nothing
    // left, does.
    EXPECT_EQ(replayMode, 2);
    playbackStep();
    EXPECT_EQ(replayMode, 0);
}

TEST_F(Replay, AFileLargerThanTheBufferArrivesWholeAndInOrder) {
    std::vector<Record> records;
    // 46 records of 2048 bytes and 24 short ones of 0, 3, 6 up to 69 bytes, some 95,500 bytes with
    // their headers. The uneven sizes make the refills of the buffer fall at different places
    // within a record.
    for (int i = 0; i < 70; i++) records.push_back({(uint32_t)i, Shot, payloadOf(i, i % 3 ? 2048 : (size_t)i)});
    writeFile(records);
    startPlayback();
    std::vector<Record> taken;
    // The times reach only 69 ms, so all are due by the third tick of 30 ms; what takes longer is
    // the room in the queue. The limit of 200 keeps a playback that never ends from hanging the
    // test.
    for (int tick = 0; tick < 200 && replayMode == 2; tick++) {
        testNow += 30;
        playbackStep();
        std::vector<Record> now = drain();
        taken.insert(taken.end(), now.begin(), now.end());
    }
    ASSERT_EQ(taken.size(), records.size());
    for (size_t i = 0; i < records.size(); i++) {
        EXPECT_EQ(taken[i].kind, Shot);
        EXPECT_EQ(taken[i].payload, records[i].payload) << i;
    }
}

TEST_F(Replay, ADamagedFileDeliversTheGoodRecordsBeforeTheDamageAndEnds) {
    const std::vector<Record> good = {{0, Notice, "one"}, {0, Chat, "two"}};
    struct Case {
        const char* what;
        std::vector<Record> records;
        std::string tail;
        std::vector<std::string> arrivals;
    };
    // The bytes B9 0B give a length of 3001, and all 3001 bytes do follow, so only the limit of
    // 2048 can refuse this record. The explicit size is needed because the text contains zero
    // bytes.
    const std::string tooLong = std::string("\0\0\0\0\xB9\x0B\x05", 7) + std::string(3001, 'z');
    // In the third case the header promises 16 bytes and two follow. The last case is no damage:
    // records of unknown kinds are stepped over by their length, and the record after them still
    // arrives.
    const Case cases[] = {
        {"length above 2048", good, tooLong, {"one", "two"}},
        {"header cut short", good, std::string("\0\0\0", 3), {"one", "two"}},
        {"payload cut short", good, std::string("\0\0\0\0\x10\0\x05zz", 9), {"one", "two"}},
        {"unknown kind skipped", {{0, Notice, "one"}, {0, 99, "odd"}, {0, 9, "nine"}, {0, Chat, "two"}}, "",
         {"one", "two"}},
    };
    for (const Case& c : cases) {
        clearLog();
        writeFile(c.records, c.tail);
        startPlayback();
        std::vector<std::string> arrived;
        for (int tick = 0; tick < 5 && replayMode == 2; tick++) {
            playbackStep();
            for (const Record& r : drain()) arrived.push_back(r.payload);
        }
        EXPECT_EQ(arrived, c.arrivals) << c.what;
        EXPECT_EQ(replayMode, 0) << c.what;
        // Damage ends the playback in the same way as the end of the file, with no error line of
        // its own.
        EXPECT_EQ(logged(), (std::vector<std::string>{"replay start", "replay end"})) << c.what;
    }
}

// The length the playback shows is the time of the last record that is
// there whole; a record the recording host never finished does not count.
TEST_F(Replay, ARecordingLastsUntilItsLastWholeRecord) {
    // The damaged tails below begin with 28 23, which is a time of 9000 ms. A length taken from
    // the header of an unfinished record would come out as 9000 instead of 1500.
    const std::vector<Record> good = {{0, Notice, "one"}, {1500, Chat, "two"}};
    struct Case {
        const char* what;
        std::vector<Record> records;
        std::string tail;
        uint32_t lengthMs;
    };
    const Case cases[] = {
        {"whole", {{0, Notice, "one"}, {1500, Chat, "two"}, {4200, Notice, "three"}}, "", 4200},
        {"payload cut short", good, std::string("\x28\x23\0\0\x10\0\x05zz", 9), 1500},
        {"header cut short", good, std::string("\x28\x23\0", 3), 1500},
        {"length above 2048", good, std::string("\x28\x23\0\0\xB9\x0B\x05", 7) + std::string(3001, 'z'), 1500},
    };
    for (const Case& c : cases) {
        writeFile(c.records, c.tail);
        startPlayback();
        // The length is known as soon as the playback starts, before any step has handed over a
        // record.
        EXPECT_EQ(replayState.lengthMs, c.lengthMs) << c.what;
        endPlayback();
    }
}

TEST_F(Replay, PlayingAMissingFileEndsOnTheFirstStep) {
    startPlayback();
    // A missing file still enters playback mode and is ended by the first step, unlike an empty or
    // damaged one, which startPlayback refuses at once.
    EXPECT_EQ(replayMode, 2);
    EXPECT_EQ(logged(), (std::vector<std::string>{"replay start", "replay file open error"}));
    playbackStep();
    EXPECT_EQ(replayMode, 0);
    EXPECT_EQ(logged(), (std::vector<std::string>{"replay start", "replay file open error", "replay end"}));
    EXPECT_EQ(running, 1);  // a watched playback keeps running until the user quits
}

// An empty file, or one whose first record is damaged, is no recording.
TEST_F(Replay, AFileWithoutAWholeRecordRefusesThePlayback) {
    // The payload letters stand in a literal of their own where they follow \x05, because a, b and
    // c are hex digits and would be read as part of that number. The last length, ff ff, is 65535.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"a header cut short", std::string("\x01\x00\x00\x00\x05", 5)},
        {"a record cut short", std::string("\x01\x00\x00\x00\x05\x00\x05" "abc", 10)},
        {"a length beyond any record", std::string("\x01\x00\x00\x00\xff\xff\x05" "abcdef", 13)},
    };
    for (const auto& c : cases) {
        writeFile({}, c.bytes);
        replayMode = 0;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(startPlayback()) << c.what;
        std::string said = testing::internal::GetCapturedStderr();
        // The refusal goes to the error output and not to the game's log, which must stay empty.
        EXPECT_EQ(said, "replay ./replay.dat is empty or damaged\n") << c.what;
        EXPECT_EQ(replayMode, 0) << c.what;
        EXPECT_TRUE(logged().empty()) << c.what;
    }
    // One whole record is a recording.
    writeFile({{0, Notice, "one"}}, "cut");
    // Three stray bytes after a whole record do not refuse the playback; only damage to the first
    // record does.
    EXPECT_TRUE(startPlayback());
    EXPECT_EQ(replayMode, 2);
    endPlayback();
}

TEST_F(Replay, AHeadlessPlaybackEndsTheRunWithItsFile) {
    headlessRun = 1;
    writeFile({{0, Notice, "one"}});
    startPlayback();
    // The first step hands over the only record. The second finds the file at its end and clears
    // running, which stops a headless program.
    playbackStep();
    EXPECT_EQ(running, 1);
    playbackStep();
    EXPECT_EQ(running, 0);
}

// Playback's own clock: pause stops it, the speed multiplies it, Right jumps.
TEST_F(Replay, PauseAndSpeedChangeHowFarThePlaybackGetsInTicks) {
    std::vector<Record> records;
    for (int i = 0; i < 60; i++) records.push_back({(uint32_t)i * 500, Notice, payloadOf(i, 8)});
    writeFile(records);
    // Runs n ticks of 30 ms and counts what arrived. The queue is emptied on every tick, so its
    // size never limits the count.
    auto ticks = [&](int n) {
        size_t arrived = 0;
        for (int t = 0; t < n; t++) {
            testNow += 30;
            playbackStep();
            arrived += drain().size();
        }
        return arrived;
    };
    startPlayback();
    EXPECT_EQ(ticks(1), 1u);            // the record at 0
    EXPECT_EQ(ticks(50), 3u);           // 1.5 s: 500, 1000, 1500
    EXPECT_EQ(playbackPositionMs(), 1530u);
    // The same call pauses and resumes.
    pausePlayback();
    EXPECT_EQ(ticks(50), 0u);
    EXPECT_EQ(playbackPositionMs(), 1530u);
    pausePlayback();
    changePlaybackSpeed(1);
    changePlaybackSpeed(1);             // four times
    EXPECT_EQ(ticks(50), 12u);          // 6 s more: 2000 .. 7500
    EXPECT_EQ(playbackPositionMs(), 7530u);
    // From four times, four steps down reach a quarter; the last two must change nothing. Going up
    // again below, five steps reach eight times and three are left over.
    for (int i = 0; i < 6; i++) changePlaybackSpeed(-1);  // down to a quarter, no lower
    // At a quarter, a tick is worth 7.5 ms. The position has to keep the halves: 100 ticks give
    // 750 ms and 8280, while rounding each tick down to 7 would give 8230.
    EXPECT_EQ(ticks(100), 1u);          // 0.75 s: 8000
    EXPECT_EQ(playbackPositionMs(), 8280u);
    for (int i = 0; i < 8; i++) changePlaybackSpeed(1);   // up to eight times, no higher
    EXPECT_EQ(ticks(10), 5u);           // 2.4 s: 8500 .. 10500
    // Ten seconds ahead at once, every record of them handed over.
    skipPlayback();
    // The skip adds its ten seconds to 10680 unmultiplied, though the speed is still eight times.
    // The records it passes are queued by the call itself, without a playbackStep.
    EXPECT_EQ(playbackPositionMs(), 20680u);
    EXPECT_EQ(drain().size(), 20u);     // 11000 .. 20500
}

TEST_F(Replay, ARecordOfAKindNoReaderKnowsIsSkipped) {
    // The middle record must be stepped over by its length; a playback that stopped at it would
    // lose the one behind.
    writeFile({{0, Notice, "a"}, {0, 250, "unknown"}, {0, Notice, "b"}});
    startPlayback();
    playbackStep();
    std::vector<Record> taken = drain();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(std::string(taken[1].payload.c_str()), "b");
}

TEST_F(Replay, AFinishedRecordingIsKeptUnderReplaysAndTheNewest200Stay) {
    fs::create_directories(replayArchiveDir);
    // 205 older recordings, named by their dates like the game's.
    for (int i = 0; i < 205; i++) {
        char name[64];
        snprintf(name, sizeof name, "%s/2001-01-01_00-00-%03d_old.dat", replayArchiveDir, i);
        std::ofstream(name) << "x";
    }
    // Not named like a recording, so it must neither be deleted nor counted among the 200.
    std::ofstream(std::string(replayArchiveDir) + "/notes.txt") << "not a recording";
    ASSERT_TRUE(startRecording());
    broadcastMessage("hello", 6, Chat, -1);
    stopRecording();
    // Waits for the copy, which is made off the tick; until then the folder may not hold the new
    // file or be pruned.
    finishKeepingRecording();
    std::vector<std::string> kept;
    for (const auto& e : fs::directory_iterator(replayArchiveDir)) kept.push_back(e.path().filename().string());
    std::sort(kept.begin(), kept.end());
    // 205 old recordings and the new one make 206, so six have to go, numbers 000 to 005.
    ASSERT_EQ(kept.size(), 201u);  // 200 recordings and the notes
    // The new one is numbered (and so sorts first here); of the older kind, the six oldest went.
    const std::string newest = kept.front();
    EXPECT_EQ(kept[1], "2001-01-01_00-00-006_old.dat") << "the six oldest went";
    EXPECT_EQ(kept.back(), "notes.txt");
    // The older names begin with a year, and 2001 must not be taken for a recording number: the
    // first numbered one is 000001.
    EXPECT_TRUE(std::regex_match(newest, std::regex(R"(000001_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d_menu\.dat)"))) << newest;
    std::ifstream a(replayFileName, std::ios::binary), b(std::string(replayArchiveDir) + "/" + newest, std::ios::binary);
    std::string latest((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
    std::string copy((std::istreambuf_iterator<char>(b)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(latest.empty());
    EXPECT_EQ(copy, latest) << "replay.dat stays the latest, its copy is the same";
}

// The kept recordings are pruned by their numbers, never by their dates: with
// 200 kept from dates later than now (as after the clock was set back), the
// new ones stay and the lowest numbers go.
TEST_F(Replay, AClockSetBackStillKeepsTheNewestRecordings) {
    fs::create_directories(replayArchiveDir);
    // Numbers 1 to 200, with the seconds of the name taken from i % 60 so that they stay below 60.
    // The three new recordings must go on from the highest number and become 201, 202 and 203.
    for (int i = 1; i <= 200; i++) {
        char name[96];
        snprintf(name, sizeof name, "%s/%06d_2099-12-31_23-59-%02d_MAP1.dat", replayArchiveDir, i, i % 60);
        std::ofstream(name) << "x";
    }
    // One of the older kind, dated later still: older than every numbered one.
    std::ofstream(std::string(replayArchiveDir) + "/2100-01-01_00-00-00_late.dat") << "x";
    for (const char* text : {"one", "two", "three"}) {
        ASSERT_TRUE(startRecording());
        broadcastMessage(text, (int32_t)strlen(text) + 1, Chat, -1);
        stopRecording();
        finishKeepingRecording();
    }
    std::vector<std::string> kept;
    for (const auto& e : fs::directory_iterator(replayArchiveDir)) kept.push_back(e.path().filename().string());
    std::sort(kept.begin(), kept.end());
    // 200 numbered, one older and three new make 204. The older one goes first and then 000001 to
    // 000003, which leaves 000004 in front.
    ASSERT_EQ(kept.size(), 200u);
    EXPECT_EQ(kept.front(), "000004_2099-12-31_23-59-04_MAP1.dat") << "the three lowest numbers went";
    for (int k = 0; k < 3; k++) {
        const std::string& name = kept[kept.size() - 3 + k];
        EXPECT_TRUE(std::regex_match(name, std::regex("00020" + std::to_string(k + 1) + R"(_\d{4}-.*_menu\.dat)")))
            << name;
    }
    EXPECT_TRUE(std::find(kept.begin(), kept.end(), "2100-01-01_00-00-00_late.dat") == kept.end());
}

// A kept recording appears under its name only whole: it is written under a
// temporary name and renamed. What a copy killed midway left is removed by
// the next one and never counts as a recording.
TEST_F(Replay, AKeptRecordingAppearsOnlyWholeAndAKilledCopyLeavesNothingBehind) {
    fs::create_directories(replayArchiveDir);
    const std::string leftover = std::string(replayArchiveDir) + "/000007_2001-01-01_00-00-00_menu.dat.part";
    std::ofstream(leftover) << "half";
    ASSERT_TRUE(startRecording());
    broadcastMessage("big", 4, Chat, -1);
    // A large recording, so that a copy written in place would be seen half done.
    {
        // Adds 24 MiB through a second handle while the recording runs. What the recorder still
        // holds in its buffer is appended behind it by stopRecording. The file is never played
        // here, only its size is compared.
        std::ofstream more(replayFileName, std::ios::binary | std::ios::app);
        std::string block(1 << 20, '\0');
        for (int i = 0; i < 24; i++) more << block;
    }
    std::atomic<bool> watching{true};
    // Only the watcher writes to this list, and it is read after join, so it needs no lock.
    std::vector<uintmax_t> sizesSeen;
    std::thread watcher([&] {
        std::error_code error;
        while (watching.load()) {
            for (const auto& e : fs::directory_iterator(replayArchiveDir, error)) {
                std::string name = e.path().filename().string();
                // A temporary name ends in .part and fails this test, so only files under their
                // final names are measured.
                if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dat") == 0)
                    sizesSeen.push_back(fs::file_size(e.path(), error));
            }
        }
    });
    stopRecording();
    // Taken after stopRecording, when replay.dat has its last records and no longer grows.
    uintmax_t whole = fs::file_size(replayFileName);
    finishKeepingRecording();
    watching = false;
    watcher.join();
    std::vector<std::string> kept;
    for (const auto& e : fs::directory_iterator(replayArchiveDir)) kept.push_back(e.path().filename().string());
    // If the watcher never saw the file, the check for cut sizes would pass without having tested
    // anything.
    ASSERT_FALSE(sizesSeen.empty());
    int cutShort = 0;
    for (uintmax_t size : sizesSeen) cutShort += size != whole;
    EXPECT_EQ(cutShort, 0) << "a kept recording was seen cut short";
    ASSERT_EQ(kept.size(), 1u) << "the leftover is gone";
    // The leftover carried the number 7, yet the new recording is 000001: an unfinished copy does
    // not count in the numbering either.
    EXPECT_TRUE(std::regex_match(kept[0], std::regex(R"(000001_.*_menu\.dat)"))) << kept[0];
    EXPECT_EQ(fs::file_size(std::string(replayArchiveDir) + "/" + kept[0]), whole);
}

// The copy is made off the tick: a recording started at once after another
// ended (the next match of --record-matches) waits for that copy before it
// empties replay.dat, and each copy holds its own recording whole.
TEST_F(Replay, ARecordingStartedAtOnceLeavesThePreviousCopyWhole) {
    std::vector<std::string> recorded;
    for (const char* text : {"first match", "second match"}) {
        ASSERT_TRUE(startRecording());
        for (int i = 0; i < 200; i++) broadcastMessage(text, (int32_t)strlen(text) + 1, Chat, -1);
        stopRecording();
        // What replay.dat held has to be read now, because the next startRecording empties it.
        std::ifstream in(replayFileName, std::ios::binary);
        recorded.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    finishKeepingRecording();
    std::vector<std::string> copies;
    for (const auto& e : fs::directory_iterator(replayArchiveDir)) {
        std::ifstream in(e.path(), std::ios::binary);
        copies.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // A directory is listed in no particular order, so both lists are sorted before they are
    // compared. After the sort an empty text would come first, so checking recorded[0] covers
    // both.
    std::sort(recorded.begin(), recorded.end());
    std::sort(copies.begin(), copies.end());
    ASSERT_FALSE(recorded[0].empty());
    EXPECT_NE(recorded[0], recorded[1]);
    EXPECT_EQ(copies, recorded) << "a copy was cut short or mixed with the next recording";
}

// Adds a match to the fixture: empty tables of humans, weapons and articles, and the Playing
// state, without which snapshot records are refused. The base is set up first and torn down last.
class Snapshot : public Replay {
protected:
    void SetUp() override {
        Replay::SetUp();
        clearHumans();
        for (GroundWeapon& g : groundWeapons) g = GroundWeapon{};
        for (Article& a : articles) a = Article{};
        gameState = Playing;
        currentMission = 0;
    }
    void TearDown() override {
        gameState = MissionSelect;
        clearHumans();
        Replay::TearDown();
    }
    // Puts one living and one dead human into the first two slots, a weapon into slot 4 and an
    // article into slot 2. The gaps in front of the last two show whether a snapshot keeps an
    // item's slot.
    static void setWorld() {
        int h = spawnHuman(1.5f, 0.25f, -3.0f, 0.7f, 2, 1, 3, 0);
        // A failed ASSERT leaves only setWorld; the test that called it goes on, with the failure
        // recorded.
        ASSERT_GE(h, 0);
        humans[h].health = 42;
        humans[h].magazine[0] = 7;
        humans[h].reserve[0] = 21;
        humans[h].controller = 1;
        int d = spawnHuman(-4.0f, 0.0f, 9.0f, -1.0f, 3, 0, -1, -1);
        humans[d].state = Dead;
        groundWeapons[4] = GroundWeapon{2.0f, 0.1f, 3.0f, 0.5f, 0, 0, 0, 5, 10, 30, 0, 77};
        articles[2] = Article{5.0f, 0.0f, 6.0f, 0.0f, 1.0f, 0, 0, 0, 0, 0, 9, 1};
    }
};

TEST_F(Snapshot, TheWorldAsTheHostHadItComesBackFromItsRecords) {
    setWorld();
    // Kept as the expected values, since the table is cleared before the records are applied.
    Human h0 = humans[0], h1 = humans[1];
    uint8_t humansBytes[2048], groundBytes[2048], articleBytes[2048];
    int32_t nh = encodeHumansSnapshot(humansBytes, 2048);
    int32_t ng = encodeGroundWeaponsSnapshot(groundBytes, 2048);
    int32_t na = encodeArticlesSnapshot(articleBytes, 2048);
    ASSERT_GT(nh, 0);
    // The viewer's mission start put its own humans and weapons there.
    clearHumans();
    spawnHuman(0, 0, 0, 0, 0, 0, -1, -1);
    groundWeapons[0] = GroundWeapon{1, 1, 1, 0, 0, 0, 0, 3, 1, 1, 0, 0};
    EXPECT_TRUE(applySnapshotRecord(ReplayHumans, humansBytes, nh));
    EXPECT_TRUE(applySnapshotRecord(ReplayGroundWeapons, groundBytes, ng));
    EXPECT_TRUE(applySnapshotRecord(ReplayArticles, articleBytes, na));
    EXPECT_EQ(humans[0].x, h0.x);
    EXPECT_EQ(humans[0].z, h0.z);
    EXPECT_EQ(humans[0].health, 42);
    EXPECT_EQ(humans[0].weapon[0], h0.weapon[0]);
    EXPECT_EQ(humans[0].magazine[0], 7);
    EXPECT_EQ(humans[0].reserve[0], 21);
    EXPECT_EQ(humans[0].team, 1);
    EXPECT_EQ(humans[0].controller, 1);
    EXPECT_EQ(humans[1].state, Dead);
    EXPECT_EQ(humans[1].x, h1.x);
    EXPECT_EQ(groundWeapons[0].weapon, 5) << "the picked-up weapon is gone, the dropped one there";
    // The host had this weapon in slot 4 and it comes back in slot 0: ground weapons are filled in
    // from the front and told apart by their identifier. Articles keep their slot, as the check on
    // articles[2] shows.
    EXPECT_EQ(groundWeapons[0].identifier, 77);
    EXPECT_EQ(groundWeapons[1].weapon, 0);
    EXPECT_EQ(articles[2].health, 9);
    EXPECT_EQ(articles[2].x, 5.0f);
}

TEST_F(Snapshot, ADamagedRecordChangesNothing) {
    setWorld();
    uint8_t bytes[2048];
    int32_t n = encodeHumansSnapshot(bytes, 2048);
    ASSERT_GT(n, 0);
    Human before[humanCount];
    memcpy(before, humans, sizeof before);
    // Applies a changed copy and compares the whole table byte for byte, so a record refused
    // halfway through, after some humans were already written, would fail too.
    auto refused = [&](std::vector<uint8_t> b, const char* what) {
        EXPECT_FALSE(applySnapshotRecord(ReplayHumans, b.data(), (int32_t)b.size())) << what;
        EXPECT_EQ(memcmp(before, humans, sizeof before), 0) << what;
    };
    // The record is one byte for the number of humans and then rows of 44 bytes. Index 1 + k is
    // therefore byte k of the first row: its slot at 0, its state at 1, a weapon at 7 and x at 15.
    std::vector<uint8_t> good(bytes, bytes + n);
    std::vector<uint8_t> b = good;
    b.pop_back();
    refused(b, "cut short");
    b = good;
    b[0] = 14;
    refused(b, "more humans than slots");
    b = good;
    b[1] = 13;
    refused(b, "a slot beyond the table");
    b = good;
    b[2] = 9;
    refused(b, "no such state");
    b = good;
    b[1 + 7] = 100;
    refused(b, "no such weapon");
    b = good;
    float nan = std::numeric_limits<float>::quiet_NaN();
    memcpy(&b[1 + 15], &nan, 4);  // x
    refused(b, "a position that is no number");
    EXPECT_FALSE(applySnapshotRecord(ReplayGroundWeapons, bytes, 3));
    // The unchanged bytes are refused as well once no match is running, so the refusal depends on
    // the game state and not only on the record.
    gameState = MissionSelect;
    EXPECT_FALSE(applySnapshotRecord(ReplayHumans, good.data(), n)) << "no match to apply it to";
}

// A checkpoint's records that do not hold what they say change nothing.
TEST_F(Snapshot, ADamagedCheckpointRecordChangesNothing) {
    setWorld();
    Human before[humanCount];
    memcpy(before, humans, sizeof before);
    MovementTarget targets[sessionCount];
    memcpy(targets, movementTargets, sizeof targets);
    SessionEntry table[sessionCount];
    memcpy(table, sessionTable, sizeof table);
    // Only the mission number is wrong here; the length is the full 8 bytes, so the check on the
    // length cannot be what refuses it.
    uint8_t header[8] = {99, 0, 0, 0, 10, 0, 0, 0};  // mission 99
    // One byte for the number of rows and then a row of 28 bytes that begins with the session
    // entry. Entry 12 is the first beyond the table.
    uint8_t target[1 + 28] = {1, 12};                 // one row, for entry 12 of 0..11
    uint8_t shortTable[sessionEntryLength - 1] = {};
    const struct {
        uint8_t kind;
        const uint8_t* bytes;
        int32_t length;
        const char* what;
    } cases[] = {
        {ReplayCheckpoint, header, 8, "a mission that does not exist"},
        {ReplayCheckpoint, header, 7, "a header cut short"},
        {ReplayCheckpointTargets, target, (int32_t)sizeof target, "a session entry beyond the table"},
        {ReplayCheckpointTargets, target, 10, "a row cut short"},
        {ReplayCheckpointTable, shortTable, (int32_t)sizeof shortTable, "a session table of part of an entry"},
        {ReplayCheckpointHumans, target, 5, "humans cut short"},
    };
    for (const auto& c : cases) {
        // Each refusal must leave humans, movement targets, session table and game state alone,
        // not just the table the record was meant for.
        EXPECT_FALSE(applyCheckpointRecord(c.kind, c.bytes, c.length)) << c.what;
        EXPECT_EQ(memcmp(before, humans, sizeof before), 0) << c.what;
        EXPECT_EQ(memcmp(targets, movementTargets, sizeof targets), 0) << c.what;
        EXPECT_EQ(memcmp(table, sessionTable, sizeof table), 0) << c.what;
        EXPECT_EQ(gameState, Playing) << c.what;
    }
    // A good row of targets is taken in.
    target[1] = 3;
    float x = 7.5f;
    memcpy(&target[2], &x, 4);
    EXPECT_TRUE(applyCheckpointRecord(ReplayCheckpointTargets, target, (int32_t)sizeof target));
    EXPECT_EQ(movementTargets[3].x, 7.5f);
}

TEST_F(Snapshot, ARecordingStartedInAMatchBeginsWithWhatAViewerNeeds) {
    setWorld();
    currentMission = 2;
    // A tick is 30 ms, and the notice below gives whole seconds: 95.1 becomes 95.
    remainingTicks = 3170;  // 95.1 s
    ASSERT_TRUE(startRecording());
    stopRecording();
    finishKeepingRecording();
    std::vector<Record> records = readFile();
    ASSERT_GE(records.size(), 9u);
    EXPECT_TRUE(isTextRecord(records[0], "start of record"));
    // The order matters to the viewer: the mission start puts its own humans and weapons in place,
    // and the three snapshot records behind it replace them with the host's.
    EXPECT_EQ(records[1].kind, SessionTable);
    EXPECT_EQ(records[2].kind, MissionStart);
    EXPECT_EQ(records[2].payload, std::string("\2\0\0\0", 4));
    EXPECT_EQ(records[3].kind, Notice);
    EXPECT_EQ(std::string(records[3].payload.c_str()), "max players:12 / time limit:" +
                                                           std::to_string(timeLimitSeconds()) + "sec");
    EXPECT_EQ(records[4].kind, Notice);
    EXPECT_EQ(std::string(records[4].payload.c_str()), "time remaining: 95sec");
    EXPECT_EQ(records[5].kind, ReplayHumans);
    EXPECT_EQ(records[6].kind, ReplayGroundWeapons);
    EXPECT_EQ(records[7].kind, ReplayArticles);
    // Kept under the mission's name.
    std::string word = missionTable[2].shortName;
    for (char& c : word)
        if (!isalnum((unsigned char)c) && c != '-' && c != '_') c = '_';
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(replayArchiveDir)) names.push_back(e.path().filename().string());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(std::regex_match(names[0], std::regex(R"(000001_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d_)" + word + R"(\.dat)")))
        << names[0] << " for " << missionTable[2].shortName;
}

}  // namespace

namespace {

// Paused, the playback holds the match clock it shows with the match; it
// runs on once playing again, and a playback that ended holds nothing.
TEST_F(Replay, APausedPlaybackHoldsTheClockItShows) {
    // The record at 5000 ms lies far beyond the few ticks run here, so the playback cannot end by
    // itself in the middle of the test.
    writeFile({{0, Notice, "a"}, {5000, MissionEnd, ""}});
    startPlayback();
    shownRemainingTicks = 500;
    struct Step {
        bool paused;
        int32_t shown;  // after the tick
    };
    for (Step s : {Step{false, 499}, Step{true, 499}, Step{true, 499}, Step{false, 498}}) {
        replayState.paused = s.paused ? 1 : 0;
        testNow += 30;
        playbackStep();
        // Called after playbackStep on each tick. A playing tick takes 1 off the shown clock and a
        // paused one takes none: 500, 499, 499, 499, 498.
        runShownClock();
        EXPECT_EQ(shownRemainingTicks, s.shown) << (s.paused ? "paused" : "playing");
    }
    // Ended while still paused, so a hold that outlived the playback would leave the clock at 498.
    replayState.paused = 1;
    playbackStep();
    endPlayback();
    runShownClock();
    EXPECT_EQ(shownRemainingTicks, 497) << "held after the playback ended";
    shownRemainingTicks = -1;
}

}  // namespace
