/*
 * Defines the shared human table and marks its slots Empty.
 */
#include "sim/human.h"

Human humans[humanCount];
int32_t stepCooldown[humanCount];

void clearHumans() {
    for (int i = 0; i < humanCount; i++) humans[i].state = Empty;
}
