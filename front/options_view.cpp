/*
 * Draws the options screen from the shared optionsMenu state, and nothing while it is closed. The
 * panel goes down first, then each row's label and value with the selected row lit, then the last
 * message, and the pointer on top of it all. It only reads the menu, so it can run once per frame
 * drawn.
 */
#include "front/options_view.h"

#include "common/input_state.h"
#include "front/options_menu.h"
#include "render/draw_2d.h"

namespace {

constexpr int messageY = 450;  // the screen's last word, under the rows
// With the top at 46 and 13 per row, 31 rows end at 449 and fit; a 32nd would end at 462 and stop
// the build.
static_assert(optionsRowTop + optionRowCount * optionsRowHeight <= messageY, "the rows end above the message");

}  // namespace

void drawOptionsScreen() {
    const OptionsMenu& m = optionsMenu;
    if (!m.open) return;
    drawRect(30, 18, 610, 470, 0, 0, 0, 210);
    drawText("OPTIONS", 60, 24, 12, 16, 0xFFFFC040u);
    drawTextRight("F3 OR ESCAPE CLOSES", 600, 26, 8, 12, 0xB4FFFFFFu);
    for (int32_t row = 0; row < optionRowCount; row++) {
        float y = (float)(optionsRowTop + row * optionsRowHeight);
        bool selected = row == m.row;
        if (selected) drawRect(optionsLabelX - 4, y - 1, optionsValueEnd + 4, y + optionsRowHeight - 1, 70, 90, 200, 150);
        uint32_t colour = selected ? 0xFFFFFFFFu : 0xFFB4C8DCu;
        drawText(optionLabel(row), optionsLabelX, y, 9, 13, colour);
        char value[64];
        optionValue(row, value, sizeof value);
        bool waiting = m.capturing && selected;
        drawText(value, optionsValueX, y, 9, 13, waiting ? 0xFFFFFF00u : colour);
    }
    if (m.message[0]) drawText(m.message, optionsLabelX, messageY, 9, 13, 0xFFFFFF00u);
    // The pointer: the cursor itself is hidden in the game's window.
    float x = (float)cursorX, y = (float)cursorY;
    drawLine(x - 8, y, x + 9, y, 0xFFFF3030u);
    drawLine(x, y - 8, x, y + 9, 0xFFFF3030u);
}
