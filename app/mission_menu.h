#pragma once
// The host's mission menu: hover, click, scroll and the automatic rotation.

void runMissionMenu();
