#pragma once
// The picture between two ticks. The simulation moves things once a tick;
// a display shows more pictures than that, and each is drawn with the
// humans, bullets, grenades, effects and the camera where they are at that
// moment between the last two ticks, so that motion is as smooth as the
// display allows. The blend is written into the tables only for the time of
// one frame and every byte is put back after it: the simulation never reads
// anything a frame computed.

// The end of a tick in a match: what the tables hold now becomes the later
// of the two pictures blended between, the one before the earlier.
void keepTickPicture();
// No blend until two ticks of one match have been kept (a mission start, the
// end of a match, a jump of the view).
void forgetTickPicture();
// True once two ticks have been kept since the last forget.
bool tickPictureKept();

// Writes into the tables where everything stands at `fraction` (0..1) of the
// way from the earlier kept tick to the later, and turns the camera (and the
// local human, when `ownView`) by the given extra yaw and pitch in radians on
// top of the later tick's angles: the mouse motion that arrived since.
// endBlendedPicture() puts back what the tables held. Without two kept ticks
// only the extra turn is applied.
void beginBlendedPicture(float fraction, float extraYaw, float extraPitch, bool ownView, int ownSlot);
void endBlendedPicture();
