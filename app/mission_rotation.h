#pragma once
// The host's automatic rotation at the mission menu: with two players in,
// the next mission after the last one starts after a pause.

void runMissionRotation();
