// What the bot's weapons are worth and which weapon lying in the level it
// goes for: the damage a weapon deals in a second at the distances the
// mission's fights are fought at, less for the rounds it is short of; a
// weapon on the floor is fetched when it is worth clearly more than the
// weapon it would take the place of, ammunition included. The pick-up goes
// the way a person's does: the weapon to give up in hand, thrown away over
// the one to take, and the empty hand picks it up.
#include <cmath>

#include "bot/bot_internal.h"
#include "bot/bot_player.h"
#include "bot/walk_graph.h"
#include "common/game_state.h"
#include "common/input_state.h"
#include "sim/human.h"
#include "world/ground_weapon_table.h"
#include "world/weapon_table.h"

namespace {

constexpr float spreadPoint = 0.0026179934f;  // radians of one point of spread
constexpr float bodyHalfWidth = 0.4f;
constexpr int grenadeWorth = 600;    // worth more than any pistol: one is given up for it
constexpr int pickUpGiveUpTicks = 200;  // near the weapon this long without getting it: another
constexpr int ignoreTicks = 1000;
constexpr float mateReach = 6.0f;      // a team-mate this near a weapon is taken to be going for it

int ignoredUntil[groundWeaponCount];
int ignoredMission = -1;

float fightDistance() { return bot.fightDistance > 1.0f ? bot.fightDistance : 12.0f; }

// The value of the slot's weapon with its rounds, 0 for none.
int slotWorth(const Human& h, int s) { return botWeaponRating(h.weapon[s], h.magazine[s] + h.reserve[s]); }

bool holdsGrenades(const Human& h) {
    for (int s = 0; s < 2; s++)
        if (h.weapon[s] == WeaponGrenade && h.magazine[s] + h.reserve[s] > 0) return true;
    return false;
}

// Whether a live team-mate nearer to the ground weapon than d (on the same
// distance, the lower slot) is going for it: within mateReach of it, or on
// its way there, running toward it.
bool mateNearer(const Human& h, const GroundWeapon& g, float d) {
    for (int i = 0; i < humanCount; i++) {
        const Human& m = humans[i];
        if (i == localSlot || !humanAlive(m) || m.team != h.team) continue;
        float e = horizontalDistance(m.x, m.z, g.x, g.z) + fabsf(g.y - m.y) * 2.0f;
        if (!(e < d - 0.01f || (e < d + 0.01f && i < localSlot))) continue;
        float toward = bot.velX[i] * (g.x - m.x) + bot.velZ[i] * (g.z - m.z);
        if (e < mateReach || toward > 0.05f * horizontalDistance(m.x, m.z, g.x, g.z)) return true;
    }
    return false;
}

}  // namespace

int botWeaponRatingAt(int row, int rounds, float distance) {
    if (!validWeapon(row) || row == WeaponNone || row == WeaponCase || rounds <= 0) return 0;
    if (row == WeaponGrenade) return grenadeWorth;
    const WeaponSpec& w = weaponTable[row];
    int interval = w.fireInterval > 0 ? w.fireInterval : 1;
    float damage = row == WeaponShotgun ? 6.0f * 24.0f : (float)w.damage;
    // Damage per second if every round hit.
    float perSecond = damage * 33.0f / (float)interval;
    // The part that hits a body at this distance: single shots go out near
    // the weapon's least spread, automatic fire at the middle of its range;
    // a sniper's rifle is fired through its sight.
    float points = w.singleShot ? (float)w.spreadMin + (float)w.recoil * 0.5f
                                : ((float)w.spreadMin + (float)w.spreadMax) * 0.5f;
    if (w.scope == 2) points = (float)w.spreadMin + 2.0f;
    float miss = distance * points * spreadPoint;
    float hits = bodyHalfWidth / (miss + bodyHalfWidth * 0.5f);
    if (hits > 1.0f) hits = 1.0f;
    // A shotgun's pellets spread on their own: little beyond a few units.
    if (row == WeaponShotgun && distance > 6.0f) hits *= 6.0f / distance;
    // Short of rounds: worth less, down to nothing for the last few.
    float stock = (float)rounds / (2.0f * (float)(w.magazineSize > 0 ? w.magazineSize : 1));
    float keep = 0.3f + 0.7f * (stock > 1.0f ? 1.0f : stock);
    if (rounds < 4) keep *= (float)rounds / 4.0f;
    int rating = (int)(perSecond * hits * keep);
    return rating > 0 ? rating : 1;
}

int botWeaponRating(int row, int rounds) { return botWeaponRatingAt(row, rounds, fightDistance()); }

int botWeaponToFetch(const Human& h, int* replaceSlot) {
    if (ignoredMission != bot.mission) {
        for (int& t : ignoredUntil) t = 0;
        ignoredMission = bot.mission;
    }
    const BotSkill& skill = botSkills[bot.skill];
    int worth[2] = {slotWorth(h, 0), slotWorth(h, 1)};
    bool unarmed = worth[0] + worth[1] == 0;
    // A grenade in a slot is kept until it is thrown.
    if (h.weapon[0] == WeaponGrenade && worth[0] > 0) worth[0] = 100000;
    if (h.weapon[1] == WeaponGrenade && worth[1] > 0) worth[1] = 100000;
    // The slot a new weapon would take: an empty one, else the weaker.
    int weak = worth[0] <= worth[1] ? 0 : 1;
    if (h.weapon[0] == WeaponNone) weak = 0;
    else if (h.weapon[1] == WeaponNone) weak = 1;
    int best = -1;
    float bestScore = 0.0f;
    float reach = unarmed ? 60.0f : skill.fetchRange;
    for (int i = 0; i < groundWeaponCount; i++) {
        const GroundWeapon& g = groundWeapons[i];
        if (g.weapon == WeaponNone || g.falling || bot.tick < ignoredUntil[i]) continue;
        if (!(fabsf(g.y - h.y) < 6.0f)) continue;
        float d = horizontalDistance(h.x, h.z, g.x, g.z) + fabsf(g.y - h.y) * 2.0f;
        if (d > reach) continue;
        // A team-mate nearer to it gets it: two running for one weapon meet
        // on top of it.
        if (mateNearer(h, g, d)) continue;
        int value = botWeaponRating(g.weapon, g.magazine + g.spare);
        if (g.weapon == WeaponGrenade && holdsGrenades(h)) continue;
        // The same weapon as one in hand: its rounds, for that slot.
        int slot = weak;
        if (g.weapon == WeaponGrenade) {
            // A grenade takes the place of a pistol or an empty hand, never of
            // an automatic weapon.
            slot = -1;
            for (int s = 0; s < 2; s++) {
                int w = h.weapon[s];
                if (w == WeaponNone || (validWeapon(w) && weaponTable[w].singleShot && w != WeaponGrenade &&
                                        (slot < 0 || worth[s] < worth[slot])))
                    slot = s;
            }
            if (slot < 0) continue;
        }
        for (int s = 0; s < 2; s++)
            if (h.weapon[s] == g.weapon && g.weapon != WeaponGrenade) slot = s;
        int gain = value - worth[slot];
        // Clearly better, by more than a fifth and more than a little.
        if (gain <= worth[slot] / 5 || gain < 40) continue;
        float score = (float)gain / (1.0f + d / 8.0f);
        if (score > bestScore) {
            bestScore = score;
            best = i;
            *replaceSlot = slot;
        }
    }
    return best;
}

void botForgetWeaponGoal(int ground) {
    if (ground >= 0 && ground < groundWeaponCount) ignoredUntil[ground] = bot.tick + ignoreTicks;
}

uint16_t botPickUpStep(const Human& h, float* faceYaw, bool* direct) {
    *direct = false;
    int g = bot.goalRef;
    if (bot.goalKind != BotGoalWeapon || g < 0 || g >= groundWeaponCount) return 0;
    const GroundWeapon& gw = groundWeapons[g];
    if (gw.weapon == WeaponNone) return 0;
    float d = horizontalDistance(h.x, h.z, gw.x, gw.z);
    if (d > 2.0f) {
        bot.pickUpSince = -1;
        return 0;
    }
    if (bot.pickUpSince < 0) bot.pickUpSince = bot.tick;
    if (bot.tick - bot.pickUpSince > pickUpGiveUpTicks) {
        // It will not come: on the furniture, behind a rail.
        botForgetWeaponGoal(g);
        bot.goalKind = BotGoalNone;
        bot.goalNode = -1;
        bot.pickUpSince = -1;
        return 0;
    }
    // The last steps straight at it, slower when close so as not to run over it.
    *direct = true;
    *faceYaw = h.yaw + botYawTo(h, gw.x, gw.z);
    uint16_t keys = 0;
    if (d > 0.6f) keys |= IN_FORWARD;
    else if (d > 0.12f) keys |= IN_WALK;
    if (h.state != Ready || d > 1.2f) return keys;
    int slot = bot.replaceSlot == 0 ? 0 : 1;
    if (handSlot(h) != slot) return (uint16_t)(keys | IN_CHANGE_WEAPON);
    // Throw the weapon in hand away right over the one to take: it flies on
    // ahead and the empty hand takes the one underfoot.
    if (h.weapon[slot] != WeaponNone && d < 0.3f) keys |= IN_DROP_WEAPON;
    return keys;
}
