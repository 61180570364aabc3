/*
 * Turns key state and mouse counts into the local human's input word, the view switches and the
 * mouse scale. steerByKeys runs while the player has the keys; updateZoomAndMouseScale follows at
 * the end of the tick and may cancel a zoom just switched on. Human data is touched only when
 * localSlot is valid.
 */
#include "app/local_input.h"

#include <cstring>

#include "common/config_image.h"
#include "common/game_state.h"
#include "common/input_state.h"
#include "common/player_settings.h"
#include "sim/human.h"
#include "world/weapon_table.h"

static bool boundDown(int field) {
    uint8_t vk = boundKey(field);
    // A field bound to 0 counts as up, whatever keyDown would say for 0.
    return vk != 0 && keyDown(vk);
}

static bool boundPressed(int field) { return keyPressed(boundKey(field)); }

uint16_t inputBitsFromKeys(bool singleShotWeapon, int activeSlot) {
    uint16_t bits = 0;
    struct Held { int field; uint16_t bit; };
    static const Held held[] = {
        {CfgLookUp, IN_LOOK_UP},         {CfgLookDown, IN_LOOK_DOWN},
        {CfgTurnLeft, IN_TURN_LEFT},     {CfgTurnRight, IN_TURN_RIGHT},
        {CfgForward, IN_FORWARD},        {CfgBackward, IN_BACK},
        {CfgStrafeLeft, IN_STRAFE_LEFT}, {CfgStrafeRight, IN_STRAFE_RIGHT},
        {CfgWalk, IN_WALK},
    };
    // These bits last as long as the key is held; jump and those after fire need a new press.
    for (const Held& h : held)
        if (boundDown(h.field)) bits |= h.bit;
    if (boundPressed(CfgJump)) bits |= IN_JUMP;
    if (singleShotWeapon ? boundPressed(CfgFire) : boundDown(CfgFire)) bits |= IN_FIRE;
    if (boundPressed(CfgReload)) bits |= IN_RELOAD;
    if (boundPressed(CfgChangeWeapon)) bits |= IN_CHANGE_WEAPON;
    // The word has one change bit and no slot number, so a slot key counts only while the other
    // slot is active: with activeSlot 0 the first-weapon key does nothing.
    if (boundPressed(CfgFirstWeapon) && activeSlot == 1) bits |= IN_CHANGE_WEAPON;
    if (boundPressed(CfgSecondWeapon) && activeSlot == 0) bits |= IN_CHANGE_WEAPON;
    if (boundPressed(CfgDropWeapon)) bits |= IN_DROP_WEAPON;
    if (boundPressed(CfgSwitchMode)) bits |= IN_SWITCH_MODE;
    return bits;
}

static const WeaponSpec* weaponSpecInHand(const Human& h) { return &weaponTable[weaponInHand(h)]; }

void steerByKeys() {
    if (!validHumanSlot(localSlot)) return;
    Human& h = humans[localSlot];
    h.input = inputBitsFromKeys(weaponSpecInHand(h)->singleShot != 0, h.activeSlot);
    if (boundPressed(CfgZoom)) zoomOn = 1 - zoomOn;
    if (keyPressed(VK_F2) && netRole == RoleClient) {
        // Cycles 0, 1, 2 and back to 0.
        hudMode += 1;
        if (hudMode > 2) hudMode = 0;
    }
    if (keyPressed(VK_HOME)) showOwnBody ^= 1;
}

void setMouseDeltas(int motionX, int motionY) {
    mouseDeltaX = -motionX;
    mouseDeltaY = configFlag(CfgInvertMouse) ? motionY : -motionY;
}

void updateZoomAndMouseScale() {
    // The setting is the turn per count; the scope turns at 0.6 of it, as
    // config.dat's 0.006 beside 0.01 per unit of its byte.
    float factor = 1.0f;
    if (validHumanSlot(localSlot)) {
        const Human& h = humans[localSlot];
        // Clearing zoomOn here also keeps the factor at 1 below.
        if (weaponSpecInHand(h)->scope == 0) zoomOn = 0;
        if (h.state == Reloading) {
            zoomOn = 0;
        } else if (zoomOn) {
            factor = 0.6f;
        }
    }
    // Set even without a valid slot, then unscaled; 0.1 degrees per count becomes 0.06 while
    // zoomed.
    mouseScale = mouseDegreesPerCount * factor;
}
