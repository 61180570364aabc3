#pragma once
// The host's mission menu under the mouse: hover, click and scroll.

void runMissionMenuClicks();
