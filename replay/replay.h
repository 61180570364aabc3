#pragma once
// Recording the host's broadcasts to replay.dat and playing them back.
#include <cstdint>

// Host: empties replay.dat and starts recording; false when the file cannot
// be created.
bool startRecording();
// Appends one message to the recording (broadcasts and the host's periodic
// session table). Does nothing unless recording.
void recordMessage(const void* payload, int32_t length, uint8_t kind);
// Host, every 167 ticks of a match while recording: the session table as the
// clients would see it, recorded without being sent.
void recordSessionTable();
// Ends the recording; a whole one is then copied under replays/ off the tick.
void stopRecording();
// Waits for the copy of the last finished recording to be made (and logs
// "replay copy error" if it failed): before replay.dat is emptied again, and
// at shutdown.
void finishKeepingRecording();
// Host, every tick while recording: once a second has passed since the
// buffer last went to replay.dat, what it holds is appended, so that a host
// that ends abruptly loses at most the last second of its recording.
void serviceRecording();
// Host with --record-matches: every match is recorded from its start to its
// end, each one kept under replays/ like every finished recording.
extern int32_t recordEveryMatch;
// Once a tick on the host, after the network step: starts the recording of
// a match that began and stops it when the match is over.
void recordMatchesStep();

// Playback run: reads replay.dat and feeds its records, at their recorded
// times, into connection 0's incoming queue for the client's message handling.
// False, said on standard error, for a file without a single whole record.
bool startPlayback();
// Once per tick in the network step, before the client step.
void playbackStep();
void endPlayback();
// The viewer's keys, each tick of a playback: Space pauses and goes on,
// "+" and "-" double and halve the speed (a quarter to eight times), Right
// jumps ten seconds ahead, Left ten seconds back; the number keys 1 to 9
// follow the player of that row of the score list from his eyes, Tab steps
// to the next living player, 0 frees the camera.
void playbackKeys();
void pausePlayback();
void changePlaybackSpeed(int32_t direction);
void skipPlayback();
// Ten seconds back: the playback goes to the last checkpoint before that
// moment (or to the start of a file that has none) and plays on from it,
// the world stepping tick by tick, up to the moment (catchUpPlayback in
// the tick).
void jumpBackPlayback();
// True while a jump back has more than one tick to play before its moment:
// the tick plays those at once before its own.
bool playbackCatchingUp();
// 1 from the start of a playback run to its end: the viewer's keys stay
// his after the playback ended.
extern int32_t playbackRun;
// The playback ended and waits at "replay end".
bool playbackEnded();
// Plays the file again from its start (Enter at "replay end"), or another
// one (the list of kept replays); false when it holds no whole record.
bool restartPlayback(const char* file);
// Where the playback is and how long the recording lasts, in milliseconds.
uint32_t playbackPositionMs();
