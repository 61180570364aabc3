/*
 * Storage for the tick's input; all zero at start except tickRateRatio.
 */
#include "common/input_state.h"

uint8_t keysNow[256];
uint8_t keysBefore[256];
int32_t mouseDeltaX = 0;
int32_t mouseDeltaY = 0;
float mouseScale = 0.0f;
int32_t zoomOn = 0;
float tickRateRatio = 1.0f;
int32_t cursorX = 0;
int32_t cursorY = 0;
