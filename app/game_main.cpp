// The entry sequence of both programs: command line, configuration, the
// network dialog or its options and the window where the program has them,
// start-up, the main loop, the score file and shutdown.
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "app/command_line.h"
#include "app/config_file.h"
#include "app/front_end.h"
#include "app/game_main.h"
#include "app/main_loop.h"
#include "app/practice_game.h"
#include "app/score_file.h"
#include "app/service_status.h"
#include "app/tick_timing.h"
#include "bot/bot_player.h"
#include "chat/admin_socket.h"
#include "chat/log_file.h"
#include "chat/metrics_endpoint.h"
#include "chat/server_console.h"
#include "common/config_image.h"
#include "common/data_path.h"
#include "common/game_state.h"
#include "common/message_log.h"
#include "common/network_settings.h"
#include "common/player_settings.h"
#include "lobby/lobby_client.h"
#include "lobby/network_dialog.h"
#include "match/host_match.h"
#include "net/address_bans.h"
#include "net/ban_list.h"
#include "net/host_state.h"
#include "net/protocol.h"
#include "net/session.h"
#include "net/session_table.h"
#include "net/transport.h"
#include "platform/child_process.h"
#include "world/mission_list.h"

static void onStopSignal(int) { requestStop(); }
static void onClosingSignal(int) { requestClosing(); }
static void onHangUp(int) { requestLogFileReopen(); }

// The log file's first line says what was started.
static void logStartUp() {
    char text[192];
    char announced[48] = "";
    if (publicPort > 0) snprintf(announced, sizeof announced, " (announced as port %d)", (int)publicPort);
    char bound[80] = "";
    if (bindAddress[0]) snprintf(bound, sizeof bound, " of %s", bindAddress);
    if (netRole == RoleHost)
        snprintf(text, sizeof text, "start-up: korvane %s, host on port %d%s%s, max players %d, time limit %dsec",
                 protocolVersion, serverPort(), bound, announced, (int)maxPlayers.load(), timeLimitSeconds());
    else
        snprintf(text, sizeof text, "start-up: korvane %s", protocolVersion);
    logFileLine(text);
}

// Every end of the run after the log file was opened goes through here.
static int endRun(int code) {
    endPracticeHost();
    char text[64];
    snprintf(text, sizeof text, "shutdown: exit code %d", code);
    logFileLine(text);
    closeLogFile();
    closeAdminSocket();
    closeMetricsEndpoint();
    tellServiceStopping();
    return code;
}

// A start that cannot go on: the reason on standard error and in the log file.
static int failStart(const char* why) {
    fprintf(stderr, "korvane: %s\n", why);
    logFileLine(why);
    return endRun(1);
}

// One game: the network dialog (unless the command line chose, the first
// time), the window, start-up, the main loop and the shutdown. False when
// the run ends here, with its exit code in *code.
static bool runGame(const CommandLine& line, bool again, int argc, char** argv, int* code) {
    if (replayMode == ReplayPlayback) {
        netRole = RoleClient;
    } else if (!line.skipDialog || again) {
        if (headlessRun) {  // the command line check refuses this already
            *code = 2;
            return false;
        }
        frontEnd.runDialog();
        if (netRole == RoleNone) {
            frontEnd.stopPlatform();
            *code = runFailed ? 1 : 0;
            return false;
        }
    } else if (netRole == RoleHost && line.publicServer && !again) {
        startAnnouncer();
    }
    if (practiceGame && netRole == RoleClient && !startPracticeHost(dataDirectoryArgument(argc, argv))) {
        frontEnd.stopPlatform();
        *code = 1;
        return false;
    }
    if (!headlessRun && !frontEnd.openWindow(line, again)) {
        frontEnd.stopPlatform();
        *code = 1;
        return false;
    }
    signal(SIGINT, onStopSignal);
    signal(SIGTERM, onStopSignal);
    if (netRole == RoleHost) signal(SIGUSR1, onClosingSignal);
    signal(SIGPIPE, SIG_IGN);
    if (!startUp()) {
        *code = 1;
        return false;
    }
    if (line.simpleBot && netRole == RoleClient) autoPlay = 1;  // start-up clears it
    if (line.bot && netRole == RoleClient) {
        startBot(line.botSkill);
        bot.reportActs = line.tickReport;
    }
    if (debugMode) logWhite(debugMode == 1 ? "debug mode a" : "debug mode b");
    // The configuration file's console commands, once the session is set; a
    // server whose start commands cannot be read would run on other settings.
    running = 1;
    for (int32_t i = 0; i < line.execCount && i < execFilesMax && running && !again; i++) {
        if (!runConsoleFile(line.execFiles[i])) {
            runFailed = 1;
            running = 0;
        }
    }
    if (running) runMainLoop();
    reportTickTiming();
    frontEnd.reportRun();
    if (tickReportOn && bot.on) reportBotStand();
    if (netRole == RoleClient && seenNetState == NetUp && sessionIndex != -1) writeScoreFile();
    shutDown();
    *code = runFailed ? 1 : 0;
    return true;
}

int gameMain(int argc, char** argv) {
    // The data tree, then the mission list in it: --mission is checked against it.
    if (const char* dir = dataDirectoryArgument(argc, argv)) {
        struct stat tree;
        if (stat(dir, &tree) != 0 || !S_ISDIR(tree.st_mode)) {
            fprintf(stderr, "korvane: --data: %s is no directory\n", dir);
            return 2;
        }
        setDataDirectory(dir);
    } else {
        findInstalledData();
    }
    char listPath[dataPathMax];
    // A list that is there but cannot be read would leave the server on other missions.
    if (loadMissionList(dataPath(missionListPath, listPath, (int32_t)sizeof listPath), reportOnStandardError) == -2)
        return 1;
    CommandLine line;
    char error[256] = "";
    if (parseCommandLine(argc, argv, &line, error, (int)sizeof error) != 0) {
        fprintf(stderr, "korvane: %s\n%s", error, usageText);
        return 2;
    }
    if (line.help) {
        fputs(usageText, stdout);
        return 0;
    }
    if (line.version) {
        printf("korvane %s\n", protocolVersion);
        return 0;
    }
    if (!line.headless && !frontEnd.hasWindow()) {
        fputs("korvane-server: this program opens no window; run a server with --dedicated, a client with "
              "--headless\n",
              stderr);
        return 2;
    }
    // A headless run must already say its failures on stderr, config.dat's too.
    headlessRun = line.headless;
    logEcho = headlessRun;
    // A practice game's host ends with the game that started it.
    if (line.practiceHost) rememberParent();
    // A dedicated host has no keys, mouse or sound to configure, nor has a
    // headless bot (a host's bots run where the host runs): without a
    // config.dat they run on the defaults.
    bool dedicated = line.headless && line.skipDialog && line.role == RoleHost;
    bool headlessBot = line.headless && line.skipDialog && line.role == RoleClient && line.bot;
    struct stat configStat;
    if ((dedicated || headlessBot) && stat("config.dat", &configStat) != 0 && errno == ENOENT)
        defaultConfig(configImage);
    else if (!readConfig("config.dat"))
        return 1;
    // The options screen saves what the files said, not this run's command line.
    frontEnd.settingsRead();
    readPlayerSettings(playerSettingsFile);
    applyCommandLine(line);  // after the file: the name given here wins over the file's
    if (line.logFile[0]) {
        if (!openLogFile(line.logFile)) return 1;
        signal(SIGHUP, onHangUp);
        logStartUp();
    }
    // A dedicated host that could never start a match would look healthy to
    // its supervisor while serving nobody: it ends, saying why.
    char why[320];
    if (dedicated && !rotationCanStart(why, (int32_t)sizeof why)) {
        return failStart(why);
    }
    // A host keeps its bans in the working directory; a list it cannot read
    // would be replaced at the next ban, so it stops the start instead.
    snprintf(banListFile, sizeof banListFile, "banlist.txt");
    snprintf(addressBanFile, sizeof addressBanFile, "addressbans.txt");
    if (line.skipDialog && line.role == RoleHost) {
        if (!loadAddressBans(why, (int32_t)sizeof why)) {
            return failStart(why);
        }
    }
    // Before any thread starts: the socket is made under a narrowed file mask.
    if (line.adminSocket[0] && !openAdminSocket(line.adminSocket)) return endRun(1);
    setAdminIdleSeconds(line.adminIdleSeconds);
    if (line.metricsPort >= 0) {
        const char* address = line.metricsAddress[0] ? line.metricsAddress : "127.0.0.1";
        if (!openMetricsEndpoint(address, line.metricsPort, why, (int32_t)sizeof why)) {
            return failStart(why);
        }
        tickTimingWanted = 1;
        char said[128];
        snprintf(said, sizeof said, "metrics on http://%s%s%s:%d/metrics", strchr(address, ':') ? "[" : "", address,
                 strchr(address, ':') ? "]" : "", (int)metricsPort());
        logFileLine(said);
    }
    if (!frontEnd.startPlatform(headlessRun != 0)) return endRun(1);
    // A windowed player whose connection ended comes back here, to the
    // network dialog, which tells him why; anything else ends the run.
    int code = 0;
    for (bool again = false;; again = true) {
        if (!runGame(line, again, argc, argv, &code)) return endRun(code);
        if (!backToDialog) break;
        offerRetry(lastHostNotice, connectionLostReason);
        char said[256];
        snprintf(said, sizeof said, "back to the network dialog: %s; the host's last notice: %s", connectionLostReason,
                 lastHostNotice[0] ? lastHostNotice : "none");
        logFileLine(said);
        endPracticeHost();
        frontEnd.closeWindow();
        // The dialog has no main loop to end: a signal there ends the run at once, as before the first game.
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
    }
    frontEnd.stopPlatform();
    return endRun(code);
}

