#include "dialog/network_dialog_window.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl2.h>
#include <backends/imgui_impl_sdl.h>

#include <cstdio>
#include <cstring>

#include "common/game_state.h"
#include "lobby/network_dialog.h"
#include "lobby/server_probe.h"
#include "platform/message_box.h"
#include "world/mission_table.h"

namespace {

// The dialog is laid out in dialog units; one unit is two pixels here.
constexpr float unit = 2.0f;

// All three are null while no window is open; closeDialogWindow relies on this to release only
// what was created.
SDL_Window* dialogWindow = nullptr;
SDL_GLContext dialogContext = nullptr;
ImGuiContext* dialogImGui = nullptr;

ImVec2 at(float x, float y) { return ImVec2(x * unit, y * unit); }

void label(const char* text, float x, float y) {
    ImGui::SetCursorPos(at(x, y));
    ImGui::TextUnformatted(text);
}

// text must have room for dialogTextSize bytes, because ImGui edits it in place up to that size.
void edit(const char* id, char* text, float x, float y, float width) {
    ImGui::SetCursorPos(at(x, y));
    ImGui::SetNextItemWidth(width * unit);
    ImGui::InputText(id, text, dialogTextSize, ImGuiInputTextFlags_AutoSelectAll);
}

// ImGui needs a bool where the dialog keeps an int32_t, so the value passes through a local and
// comes back as 0 or 1.
bool checkBox(const char* text, int32_t& ticked, float x, float y) {
    ImGui::SetCursorPos(at(x, y));
    bool value = ticked != 0;
    bool changed = ImGui::Checkbox(text, &value);
    ticked = value ? 1 : 0;
    return changed;
}

bool button(const char* text, float x, float y, float width, float height) {
    ImGui::SetCursorPos(at(x, y));
    return ImGui::Button(text, at(width, height));
}

// The lobby's message, or what the fetch or the last game came to; a text
// too wide for one line goes on two.
void messageField(const char* text, float width) {
    ImGui::SetCursorPos(at(5, 85));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0.08f, 0.08f, 0.08f, 1.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(4, 1));
    ImGui::BeginChild("message", at(width, 15), true, ImGuiWindowFlags_NoScrollbar);
    float textWidth = ImGui::CalcTextSize(text).x;
    float inside = ImGui::GetWindowWidth() - 8;
    if (textWidth < inside) {
        ImGui::SetCursorPosX(4 + (inside - textWidth) * 0.5f);
        ImGui::SetCursorPosY((15 * unit - ImGui::GetTextLineHeight()) * 0.5f);
        ImGui::TextUnformatted(text);
    } else {
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextUnformatted(text);
        ImGui::PopTextWrapPos();
    }
    ImGui::EndChild();
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
}

// Returns the index picked this frame, or -1.
int32_t serverListBox() {
    int32_t picked = -1;
    ImGui::SetCursorPos(at(5, 105));
    if (ImGui::BeginListBox("##servers", at(240, 85))) {
        for (int32_t i = 0; i < listCount; i++) {
            ImGui::PushID(i);
            // The name comes from the lobby: drawn as plain text, never as an ImGui label.
            ImVec2 start = ImGui::GetCursorPos();
            if (ImGui::Selectable("##server", networkDialog.selected == i)) picked = i;
            ImGui::SetCursorPos(ImVec2(start.x + 2, start.y));
            ImGui::TextUnformatted(serverList[i].name);
            // Players, mission and the round trip as asked here, right-aligned.
            char probe[96];
            describeProbe(i, probe, sizeof probe);
            if (probe[0]) {
                float width = ImGui::CalcTextSize(probe).x;
                ImGui::SameLine();
                ImGui::SetCursorPosX(ImGui::GetWindowContentRegionMax().x - width - 4);
                ImGui::TextColored(ImVec4(0.7f, 0.85f, 1.0f, 1.0f), "%s", probe);
            }
            ImGui::PopID();
        }
        ImGui::EndListBox();
    }
    return picked;
}

// The first mission of a practice game: the rotation's first, or one of the list.
void missionChoice(int32_t& mission, float x, float y, float width) {
    if (!validMission(mission)) mission = -1;
    ImGui::SetCursorPos(at(x, y));
    ImGui::SetNextItemWidth(width * unit);
    const char* shown = mission >= 0 ? missionTable[mission].shortName : "ANY (THE ROTATION)";
    if (!ImGui::BeginCombo("##practiceMission", shown)) return;
    if (ImGui::Selectable("ANY (THE ROTATION)", mission < 0)) mission = -1;
    for (int32_t i = 0; i < missionCount; i++) {
        ImGui::PushID(i);
        // Names come from the mission list: drawn as plain text, never as a label.
        ImVec2 start = ImGui::GetCursorPos();
        if (ImGui::Selectable("##mission", mission == i)) mission = i;
        ImGui::SetCursorPos(ImVec2(start.x + 2, start.y));
        ImGui::TextUnformatted(missionTable[i].shortName);
        ImGui::PopID();
    }
    ImGui::EndCombo();
}

// The draw list takes screen coordinates, hence the window origin, while SetCursorPos takes window
// coordinates. The top edge lies half a text height down, level with the middle of the title.
void groupBox(const char* title, float x, float y, float width, float height) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    ImVec2 origin = ImGui::GetWindowPos();
    ImVec2 textSize = ImGui::CalcTextSize(title);
    float top = origin.y + y * unit + textSize.y * 0.5f;
    float left = origin.x + x * unit;
    ImU32 colour = ImGui::GetColorU32(ImGuiCol_Border);
    draw->AddRect(ImVec2(left, top), ImVec2(left + width * unit, origin.y + (y + height) * unit),
                  colour);
    ImGui::SetCursorPos(ImVec2(x * unit + 8, y * unit));
    ImGui::TextUnformatted(title);
}

void buildDialog() {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2((float)dialogWindowWidth, (float)dialogWindowHeight));
    ImGui::Begin("network dialog", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);

    enum Command { None, Start, Retry, Exit, Fetch, PagePrev, PageNext, Pick } command = None;
    int32_t picked = -1;
    {
        std::lock_guard<std::mutex> hold(dialogLock);
        NetworkDialog& d = networkDialog;
        label("ADDRESS", 5, 5);
        edit("##address", d.address, 5, 15, 240);
        label("PORT", 190, 30);
        edit("##port", d.port, 190, 40, 55);
        const char* portProblem = dialogPortProblem(d.port);
        bool portOk = portProblem[0] == 0;
        if (!portOk) {
            // Said under the field, right-aligned with it.
            float width = ImGui::CalcTextSize(portProblem).x;
            ImGui::SetCursorPos(ImVec2(245 * unit - width, 52 * unit));
            ImGui::TextColored(ImVec4(1.0f, 0.35f, 0.35f, 1.0f), "%s", portProblem);
        }
        // Hosting and practice exclude each other.
        if (checkBox("SERVER", d.serverTicked, 5, 40) && d.serverTicked) d.practiceTicked = 0;
        label("NAME", 65, 30);
        edit("##name", d.playerName, 65, 40, 115);

        if (!d.fetchEnabled) ImGui::BeginDisabled();
        char fetchText[sizeof d.fetchLabel + 8];
        snprintf(fetchText, sizeof fetchText, "%.*s###fetch", (int)sizeof d.fetchLabel - 1, d.fetchLabel);
        if (button(fetchText, 5, 60, 90, 20)) command = Fetch;
        if (!d.fetchEnabled) ImGui::EndDisabled();
        // A practice game finds a port of its own.
        bool startable = portOk || d.practiceTicked;
        if (!startable) ImGui::BeginDisabled();
        if (button("START", 100, 60, 80, 20)) command = Start;
        if (!startable) ImGui::EndDisabled();
        if (button("EXIT", 185, 60, 60, 20)) command = Exit;

        // After a game whose connection ended: why, and RETRY beside it; the
        // list's previous and next pages between them, and which page of how
        // many is shown before them.
        float pager = d.retryOffered ? 150 : 210;
        char page[32];
        formatListPage(page, (int32_t)sizeof page);
        float pageWidth = page[0] ? ImGui::CalcTextSize(page).x / unit + 6 : 0;
        messageField(d.message, pager - 10 - pageWidth);
        if (page[0]) {
            ImGui::SetCursorPos(ImVec2((pager - 3) * unit - ImGui::CalcTextSize(page).x,
                                       85 * unit + (15 * unit - ImGui::GetTextLineHeight()) * 0.5f));
            ImGui::TextUnformatted(page);
        }
        if (d.retryOffered && button("RETRY", 190, 85, 55, 15)) command = Retry;
        bool prevOk = d.fetchEnabled && d.listPage > 0;
        bool nextOk = d.fetchEnabled && listHasNextPage();
        if (!prevOk) ImGui::BeginDisabled();
        if (button("<###prevPage", pager, 85, 17, 15)) command = PagePrev;
        if (!prevOk) ImGui::EndDisabled();
        if (!nextOk) ImGui::BeginDisabled();
        if (button(">###nextPage", pager + 18, 85, 17, 15)) command = PageNext;
        if (!nextOk) ImGui::EndDisabled();
        picked = serverListBox();
        if (picked >= 0) command = Pick;

        groupBox("SERVER SETTING", 5, 195, 240, 65);
        checkBox("PUBLIC", d.publicTicked, 185, 205);
        label("SERVER NAME", 10, 210);
        edit("##serverName", d.serverName, 10, 220, 165);
        label("BOTS", 180, 220);
        edit("##bots", d.botsText, 205, 220, 35);
        label("MAX PLAYERS", 45, 240);
        edit("##maxPlayers", d.maxPlayersText, 100, 240, 35);
        label("TIME LIMIT", 160, 240);
        edit("##timeLimit", d.timeLimitText, 205, 240, 35);

        groupBox("PRACTICE AGAINST BOTS", 5, 265, 240, 45);
        if (checkBox("PRACTICE", d.practiceTicked, 10, 277) && d.practiceTicked) d.serverTicked = 0;
        label("BOTS", 90, 278);
        edit("##practiceBots", d.practiceBotsText, 113, 277, 22);
        label("SKILL", 150, 278);
        edit("##practiceSkill", d.practiceSkillText, 175, 277, 18);
        label("MISSION", 10, 294);
        missionChoice(d.practiceMission, 50, 293, 190);

        // START is the default button: Enter presses it.
        if (command == None && portOk && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false))
            command = Start;
    }
    ImGui::End();

    // The commands take the lock themselves.
    if (command == Start) pressStart();
    if (command == Retry) pressRetry();
    if (command == Exit) pressExit();
    if (command == Fetch) pressGetServerList();
    if (command == PagePrev) pressListPage(-1);
    if (command == PageNext) pressListPage(1);
    if (command == Pick) selectServer(picked);
}

// Leaves the finished frame in the back buffer without swapping, so that saveDialogPicture can
// read it first.
void renderFrame() {
    ImGui_ImplOpenGL2_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    buildDialog();
    ImGui::Render();
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(dialogWindow, &width, &height);
    glViewport(0, 0, width, height);
    glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
}

// Drains the whole queue, so the next frame is built with all input received so far.
void handleEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        ImGui_ImplSDL2_ProcessEvent(&event);
        if (event.type == SDL_QUIT) closeNetworkDialog();
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE &&
            event.window.windowID == SDL_GetWindowID(dialogWindow))
            closeNetworkDialog();
    }
}

// Expects tightly packed RGB rows. The row buffer holds 8192 bytes; saveDialogPicture limits the
// width to 2048, which needs 6144.
bool writeBmp(const char* path, const unsigned char* rgb, int width, int height) {
    FILE* f = fopen(path, "wb");
    if (!f) return false;
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 has 15 bytes of pixels and takes
    // 16.
    int rowBytes = (width * 3 + 3) & ~3;
    uint32_t dataSize = (uint32_t)(rowBytes * height);
    unsigned char header[54] = {'B', 'M'};
    // Stores the value low byte first, whatever the byte order of the machine.
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; i++) header[at + i] = (unsigned char)(v >> (8 * i));
    };
    put32(2, 54 + dataSize);
    put32(10, 54);
    put32(14, 40);
    put32(18, (uint32_t)width);
    put32(22, (uint32_t)height);  // bottom-up rows, as glReadPixels gives them
    // One colour plane and 24 bits per pixel; both are 16-bit fields whose high bytes stay 0.
    header[26] = 1;
    header[28] = 24;
    put32(34, dataSize);
    bool ok = fwrite(header, 1, 54, f) == 54;
    unsigned char row[4 * 2048] = {};
    for (int y = 0; y < height && ok; y++) {
        for (int x = 0; x < width; x++) {
            const unsigned char* p = rgb + (y * width + x) * 3;
            // BMP wants blue first. The padding after the last pixel stays 0 from the initialiser.
            row[x * 3] = p[2];
            row[x * 3 + 1] = p[1];
            row[x * 3 + 2] = p[0];
        }
        ok = fwrite(row, 1, (size_t)rowBytes, f) == (size_t)rowBytes;
    }
    return fclose(f) == 0 && ok;
}

// Server names and the lobby's message are UTF-8 in any language: DejaVu
// for Latin, Greek and Cyrillic, and a CJK face merged in when installed.
// Without DejaVu the dialog keeps ImGui's own font.
void loadDialogFonts() {
    // Pairs of first and last code points, ended by 0. ImGui keeps the pointer until it builds the
    // font atlas, after this function has returned, so the table must be static.
    static const ImWchar western[] = {0x0020, 0x024F, 0x0370, 0x03FF, 0x0400, 0x052F, 0x1E00, 0x1EFF,
                                      0x2000, 0x206F, 0x20A0, 0x20CF, 0x2100, 0x214F, 0};
    ImGuiIO& io = ImGui::GetIO();
    const char* dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    // ImGui asserts on a font file it cannot open: look first.
    FILE* present = fopen(dejavu, "rb");
    if (!present) return;
    fclose(present);
    if (!io.Fonts->AddFontFromFileTTF(dejavu, 14.0f, nullptr, western)) {
        io.Fonts->Clear();
        io.Fonts->AddFontDefault();
        return;
    }
    const char* cjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
    if (FILE* f = fopen(cjk, "rb")) {
        fclose(f);
        ImFontConfig merge;
        // Adds the glyphs to the font loaded just before, so DejaVu has to come first.
        merge.MergeMode = true;
        io.Fonts->AddFontFromFileTTF(cjk, 14.0f, &merge, io.Fonts->GetGlyphRangesJapanese());
    }
}

}  // namespace

bool openDialogWindow() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        errorBox("KORVANE ONLINE TEST - NETWORK DIALOG", "No window can be opened: %s", SDL_GetError());
        return false;
    }
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    dialogWindow = SDL_CreateWindow("KORVANE ONLINE TEST - NETWORK DIALOG", SDL_WINDOWPOS_CENTERED,
                                    SDL_WINDOWPOS_CENTERED, dialogWindowWidth, dialogWindowHeight,
                                    SDL_WINDOW_OPENGL);
    if (dialogWindow) dialogContext = SDL_GL_CreateContext(dialogWindow);
    if (!dialogWindow || !dialogContext) {
        errorBox("KORVANE ONLINE TEST - NETWORK DIALOG", "No window can be opened: %s", SDL_GetError());
        closeDialogWindow();
        return false;
    }
    SDL_GL_MakeCurrent(dialogWindow, dialogContext);
    SDL_GL_SetSwapInterval(1);
    dialogImGui = ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;  // nothing of the dialog's layout is saved
    // A blinking caret would need a frame every half second; it stays lit.
    ImGui::GetIO().ConfigInputTextCursorBlink = false;
    ImGui::StyleColorsClassic();
    loadDialogFonts();
    ImGui_ImplSDL2_InitForOpenGL(dialogWindow, dialogContext);
    ImGui_ImplOpenGL2_Init();
    return true;
}

void drawDialogFrame() {
    handleEvents();
    renderFrame();
    SDL_GL_SwapWindow(dialogWindow);
}

// Needs an open window. The pixels are read before the swap, because the back buffer's content is
// undefined after it.
bool saveDialogPicture(const char* path) {
    handleEvents();
    renderFrame();
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(dialogWindow, &width, &height);
    if (width <= 0 || height <= 0 || width > 2048 || height > 2048) return false;
    // About 12.6 million bytes, too many for a usual stack, hence static; two calls must not
    // overlap.
    static unsigned char pixels[2048 * 2048 * 3];
    // The default alignment of 4 would pad rows, but writeBmp expects none.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    SDL_GL_SwapWindow(dialogWindow);
    return writeBmp(path, pixels, width, height);
}

// Also cleans up a partly opened window. The backends go first, while the GL context holding their
// textures still exists, then the context, then its window.
void closeDialogWindow() {
    if (dialogImGui) {
        ImGui_ImplOpenGL2_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext(dialogImGui);
        dialogImGui = nullptr;
    }
    if (dialogContext) SDL_GL_DeleteContext(dialogContext);
    if (dialogWindow) SDL_DestroyWindow(dialogWindow);
    dialogContext = nullptr;
    dialogWindow = nullptr;
    SDL_GL_ResetAttributes();
    // Balances the SDL_InitSubSystem in openDialogWindow, so this belongs once to each successful
    // start of SDL.
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

namespace {

// What the dialog showed when it was last drawn: its fields and the lobby's
// list, which the lobby threads change under the lock.
struct ShownDialog {
    NetworkDialog dialog;
    ServerEntry list[serverListSize];
    ServerProbe probes[serverListSize];  // what each server answered
    int32_t count;
};
ShownDialog shown;

// Copies what the dialog shows now into `into`; true when it is closed.
bool readDialog(ShownDialog& into) {
    std::lock_guard<std::mutex> hold(dialogLock);
    into.dialog = networkDialog;
    memcpy(into.list, serverList, sizeof into.list);
    memcpy(into.probes, serverProbes, sizeof into.probes);
    into.count = listCount;
    return networkDialog.closed != 0;
}

// A key or a mouse button held down: ImGui repeats keys and drags by time.
bool inputHeld() {
    int keyCount = 0;
    const Uint8* keys = SDL_GetKeyboardState(&keyCount);
    for (int k = 0; k < keyCount; k++)
        if (keys[k]) return true;
    return SDL_GetMouseState(nullptr, nullptr) != 0;
}

// How often a dialog with nothing to do looks for a lobby reply or a countdown.
constexpr int lobbyLookMs = 30;
constexpr int activeFrameMs = 10;
// ImGui settles what an event did (hover, focus, a button let go) within a
// frame or two after it.
constexpr int framesAfterEvent = 3;

}  // namespace

bool runNetworkDialogWindow() {
    if (!openDialogWindow()) return false;
    static ShownDialog now;
    int owed = framesAfterEvent;
    for (;;) {
        if (readDialog(now)) break;
        // Drawn only when an event came, a key is held or the lobby changed
        // what the dialog shows; otherwise the loop sleeps until one of them.
        bool changed = memcmp(&now, &shown, sizeof now) != 0;
        bool drawing = owed > 0 || changed || inputHeld();
        if (drawing) {
            drawDialogFrame();
            if (readDialog(shown)) break;
            if (owed > 0) owed--;
        }
        // While it draws, at most a frame each activeFrameMs, as before.
        if (SDL_WaitEventTimeout(nullptr, drawing ? activeFrameMs : lobbyLookMs) == 1) owed = framesAfterEvent;
    }
    closeDialogWindow();
    return true;
}

// openNetworkDialog comes before the first frame is drawn, and saveFetchCountdown runs whether or
// not a window could be opened.
void runNetworkDialog() {
    openNetworkDialog();
    // No window for the dialog (no display) is a failure, not a cancel.
    if (!runNetworkDialogWindow()) {
        netRole = RoleNone;
        runFailed = 1;
    }
    saveFetchCountdown();
}
