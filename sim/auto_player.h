#pragma once
// The automatic player: drives the local human instead of keyboard and mouse.

void runAutomaticPlayer();
