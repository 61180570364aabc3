#pragma once
// Short-lived sprite effects.

void updateEffects();
