/*
 * Sums up a human's two weapon slots as a snapshot and judges it against the reference, which then
 * moves on, pass or fail, so one bad change is reported once.
 */
#include "net/self_check.h"

#include "sim/human.h"
#include "world/weapon_table.h"

WeaponSnapshot selfCheckReference;

namespace {

WeaponSnapshot snapshotOf(int32_t h) {
    WeaponSnapshot s{};
    if (!validHumanSlot(h)) return s;
    for (int32_t i = 0; i < 2; i++) {
        s.weapon[i] = humans[h].weapon[i];
        // A reload keeps the sum: 5 + 20 and 17 + 8 are both 25.
        s.rounds[i] = (int32_t)humans[h].magazine[i] + (int32_t)humans[h].reserve[i];
    }
    return s;
}

bool pistolModeSwitch(int8_t a, int8_t b) {
    return (a == WeaponGlockSemi && b == WeaponGlockFull) ||
           (a == WeaponGlockFull && b == WeaponGlockSemi);
}

}  // namespace

bool weaponChangeAllowed(const WeaponSnapshot& before, const WeaponSnapshot& after) {
    for (int32_t i = 0; i < 2; i++) {
        int8_t a = before.weapon[i];
        int8_t b = after.weapon[i];
        // A slot may go to 0, but 0 to a weapon fails, so a pick-up needs takeSelfCheckReference
        // before the next check.
        if (b != a && b != 0 && !pistolModeSwitch(a, b)) return false;
        if (after.rounds[i] > before.rounds[i]) return false;
    }
    return true;
}

void takeSelfCheckReference(int32_t h) { selfCheckReference = snapshotOf(h); }

bool selfCheckHolds(int32_t h) {
    WeaponSnapshot now = snapshotOf(h);
    bool ok = weaponChangeAllowed(selfCheckReference, now);
    selfCheckReference = now;
    return ok;
}
