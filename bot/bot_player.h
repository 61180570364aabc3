#pragma once
// The bot: plays the local human as a fair person would, through the input
// word and the mouse alone. It finds its way with the walk graph, sees with
// the game's line of sight (eye to eye), reacts after a delay and aims with
// an error that depend on its skill, leads moving targets, fires in bursts,
// reloads in cover, picks up and changes to better weapons, throws grenades
// now and then, and never fires with a team-mate in the line of fire.
#include <cstdint>

struct Human;

constexpr int botSkillMin = 1;
constexpr int botSkillMax = 5;
constexpr int botSkillDefault = 3;
constexpr int botPathLength = 256;

// What the skill changes: how it aims and how it decides.
struct BotSkill {
    int32_t reactionTicks;   // from first sight to the first shot
    float aimError;          // radians of aiming error when the target is first tracked
    float turnPerTick;       // radians the view turns at most in a tick
    float trackGain;         // part of the aiming error the view makes good in a tick
    float lead;              // part of a moving target's way it aims ahead
    int32_t burstTicks;      // an automatic weapon's burst
    int32_t pauseTicks;      // between bursts
    int32_t spreadPatience;  // beyond close range it fires once the spread is this near its least
    int32_t stillToShoot;    // 1: stands still for shots beyond close range
    float fetchRange;        // how far it goes for a better weapon
    int32_t retreatHealth;   // under this health it breaks line of sight (0: never)
    int32_t grenadeOdds;     // one tick in this many it weighs a throw
};
extern const BotSkill botSkills[botSkillMax + 1];

enum BotGoalKind : int32_t {
    BotGoalNone = 0,
    BotGoalWeapon,    // a weapon lying in the level
    BotGoalEnemy,     // where an enemy was last seen or heard
    BotGoalTeamMate,  // follows a team-mate
    BotGoalRoam,      // the enemy's area, then anywhere
    BotGoalCover,     // out of the sight of the enemy goalRef
};

// What came of a chance to throw a grenade (an enemy in sight, or one just
// gone out of it): none in hand, refused and why, or thrown.
enum BotGrenadeVerdict : int32_t {
    BotGrenadeNoneHeld = 0,
    BotGrenadeTooClose,   // the bot itself would be inside the blast
    BotGrenadeTooFar,
    BotGrenadeMateNear,   // a team-mate would be inside the blast
    BotGrenadeNotWorth,   // one enemy in the open, this time not
    BotGrenadeNoFlight,   // no throw bursts near enough the spot
    BotGrenadeUnsafe,     // the throws that do burst near the bot or a team-mate
    BotGrenadeChosen,
    BotGrenadeCalledOff,  // a team-mate came near the spot before the throw
    BotGrenadeThrown,
    botGrenadeVerdictCount
};

struct BotState {
    int32_t on;             // the bot drives the local human
    int32_t skill;          // 1..5
    uint32_t random;        // the bot's own generator: the game's draws stay the game's
    int32_t mission;        // mission number and seat the walk graph and plan belong to
    int32_t slot;
    int32_t tick;           // ticks since the bot took this human
    int32_t lifeOver;       // the human died: the next one starts afresh
    // Senses, per human slot.
    int32_t seenAt[13];     // tick the enemy came into sight, -1 out of sight
    int32_t knownAt[13];    // tick of the last sight or sound, -1 never
    float knownX[13], knownY[13], knownZ[13];
    float lastX[13], lastY[13], lastZ[13];  // last tick's positions, for speeds
    float velX[13], velY[13], velZ[13];
    int16_t lastHealth;
    // Fight.
    int32_t target;         // the enemy it aims at, -1 none
    float aimYawError, aimPitchError;
    int32_t aimErrorUntil;
    int32_t burstLeft;      // ticks of fire left in this burst
    int32_t pauseLeft;      // ticks until the next burst
    int32_t strafeKeys;     // IN_STRAFE_LEFT or IN_STRAFE_RIGHT while fighting
    int32_t strafeUntil;
    int32_t holdingFire;    // a team-mate was in the line of fire this tick
    int32_t grenadeStage;   // 0 none, 1 taking the grenade, 2 throwing, 3 back to the gun
    int32_t grenadeUntil;
    int32_t grenadeAt;      // tick of the last throw
    float grenadePitch, grenadeYaw;
    float grenadeX, grenadeY, grenadeZ;  // where it is foreseen to burst
    int32_t burstDueAt;     // the last thrown bursts by this tick
    int32_t fireReleased;   // a single-shot weapon needs a release between presses
    // Way.
    int32_t goalKind;
    int32_t goalRef;        // the ground weapon or the human of the goal
    int32_t goalNode;
    int32_t path[botPathLength];
    int32_t pathCount, pathIndex;
    int32_t planAt;
    int32_t steerNode, steerAt, steerIndex;  // the spot steered for, worked out at tick steerAt
    float enemyAreaX, enemyAreaY, enemyAreaZ;
    int32_t enemyAreaVisited;
    float stuckX, stuckZ;
    int32_t stuckCheckAt, stuckCount, unstickUntil, unstickKeys;
    int32_t carefulUntil;   // no corners cut until this tick (it was stuck)
    float unstickYaw;       // the world direction the unstick keys move in
    // The longest stand: within 1 unit of one spot while pressing movement
    // keys; and the ticks alive with a team-mate within 0.7. Kept over the
    // whole run, in ticks.
    float standX, standZ;
    int32_t standSince, longestStand, standKickAt;
    int32_t longestStandMission;
    float longestStandX, longestStandY, longestStandZ;
    int32_t aliveTicks, crowdedTicks;
    // The last fall: the height it came down, and when it landed.
    int32_t inAir, lastLandAt;
    float airPeakY, lastDrop, lastVelY;
    // Weapons.
    float fightDistance;    // the mission's typical fighting distance
    int32_t replaceSlot;    // the slot the weapon being fetched takes
    int32_t pickUpSince;    // tick it came within reach of it, -1 not yet
    // What it did, for the match benchmark (stdout lines when reportActs).
    int32_t reportActs;
    int32_t lastWeapon[2];
    int32_t pickUps, throws;
    // How each chance of a throw was weighed, over the whole run (reported
    // at the end with the stand, for the match benchmark).
    int32_t grenadeVerdicts[botGrenadeVerdictCount];
    // Cover.
    int32_t coverNode;      // the spot out of the enemy's sight it goes to, -1 none
    int32_t coverFrom;      // the enemy it hides from
    int32_t coverUntil;     // out of sight until this tick
    int32_t coverPlanAt;    // the hiding place is looked for again at this tick
    int16_t coverHealth;    // health at the last retreat: hurt again, it retreats again
};

extern BotState bot;
extern const char* const botGrenadeVerdictNames[botGrenadeVerdictCount];

// Starts the bot on this process with a skill (clamped to 1..5).
void startBot(int skill);
// One tick: writes the input word of localSlot and the mouse deltas.
void runBot();
// At a mission start (or a new seat): builds the walk graph and forgets the
// last mission. Cheap when nothing changed; runBot calls it too.
void prepareBotMap();
// Forgets the plan and the senses (a new mission, or a test).
void resetBotMemory();
// Writes "bot stand: longest N s ..." on stderr (the run's end, when the
// tick work is reported).
void reportBotStand();
// With reportActs, a line on stdout for each pick-up and grenade thrown
// ("bot acts: picked up ROW", "bot acts: threw a grenade").
void noteBotAct(const char* what, int row);

// The decisions, one by one (used by runBot; open to tests).
// The enemy the local human sees now and would fight (nearest in sight), or -1.
int botVisibleEnemy();
// True when the segment between the two humans' eyes is free of blocks.
bool botLineOfSight(int from, int to);
// True when a team-mate of the local human stands in the line of fire to
// the point (x, y, z).
bool botTeamMateInLine(float x, float y, float z);
// How good a weapon is to fight with, given its rounds: damage per second
// at the mission's fighting distance (or the one given), less for rounds it
// is short of; 0 for none.
int botWeaponRating(int row, int rounds);
int botWeaponRatingAt(int row, int rounds, float distance);
// The weapon lying in the level worth fetching now, or -1; *replaceSlot is
// the slot it would take.
int botWeaponToFetch(const Human& h, int* replaceSlot);
