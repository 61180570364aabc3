/*
 * Holds the network settings as globals with their starting values, and works the port number out
 * from its text at each call, so the text stays the one source.
 */
#include "common/network_settings.h"

char serverAddress[128] = "";
char bindAddress[64] = "";
char serverPortText[8] = "1092";
std::atomic<int32_t> maxPlayers{10};
int32_t timeLimitTicks = 5000;
std::atomic<int32_t> announceOn{0};
char serverTitle[64] = "";
char lobbyHost[128] = "lobby.korvane.net";
char lobbyPath[128] = "/~quillon/velmora/slsv.cgi";
int32_t publicPort = 0;
int32_t autoStartMission = -1;
int32_t classicHits = 0;
int32_t hostBotTarget = 0;
int32_t hostBotSkill = 3;
int32_t joinTeamWish = 0;
int32_t practiceGame = 0;
int32_t practiceBots = 5;
int32_t practiceSkill = 3;
int32_t practiceMission = -1;
int32_t practiceHost = 0;

int32_t serverPort() {
    int32_t value = 0;
    // Stopping after six digits keeps value below a million, and 70000 still comes out as 0.
    for (int i = 0; i < 6 && serverPortText[i] >= '0' && serverPortText[i] <= '9'; i++)
        value = value * 10 + (serverPortText[i] - '0');
    return value <= 65535 ? value : 0;
}
