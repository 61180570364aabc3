#pragma once
// The client's running totals in ./score.txt.

void writeScoreFile();
