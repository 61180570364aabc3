#pragma once
// Where the mission menu's rows and buttons stand, in the picture's 640 x
// 480 units: the screen draws them there, and the menu's input
// (app/mission_menu.cpp) finds the row under the cursor by the same numbers.

// The mission menu: menuRows names, one a row, from menuRowsTop down, each
// menuCharacterWidth wide a character and menuRowHeight high; the scroll
// buttons above and below them. All start at menuLeft.
constexpr int menuLeft = 280;
constexpr int menuRowsTop = 250;
constexpr int menuRowStep = 30;
constexpr int menuRowHeight = 25;
constexpr int menuCharacterWidth = 20;
constexpr int menuUpButtonTop = 220;
constexpr int menuDownButtonTop = 430;
constexpr int menuButtonHeight = 25;
