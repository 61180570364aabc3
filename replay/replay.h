#pragma once
// Recording the host's broadcasts to replay.dat and playing them back.

void startPlayback();
void stopRecording();
void endPlayback();
