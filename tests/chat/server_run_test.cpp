// A dedicated server run as an operator runs it: a configuration file with
// its start commands, the log file, the admin socket.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <algorithm>
#include <csignal>
#include <deque>
#include <regex>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/game_process.h"

namespace fs = std::filesystem;

namespace {

// Replaces whatever the file held, which lets a test rewrite server.cfg between two starts. The
// stream closes on return, so a process started afterwards reads the full text. It writes through
// a symbolic link into the target, so a link has to be removed first when the target must stay as
// it is.
void writeText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Gives each test a fresh directory tree, a port and the list of processes it started. A typical
// test writes files under base/"host", starts a server there, waits for "start server!" before it
// joins players or types commands, and then checks the collected output, files and exit codes.
class ServerRun : public ::testing::Test {
protected:
    // Stays empty when SetUp skips, and TearDown checks for that before it removes anything.
    fs::path base;
    // Kept as text because it goes into argument lists, configuration files and expected messages.
    std::string port;
    std::deque<GameProcess> games;  // references stay valid as games are added

    // A skip or a failed ASSERT here keeps the test body from running, but TearDown still runs.
    void SetUp() override {
        if (!fs::exists(fs::path(KORVANE_BINARY_DIR) / "korvane")) GTEST_SKIP() << "no korvane program";
        base = freshTempDir("korvane_server");
        ASSERT_FALSE(base.empty());
        ASSERT_FALSE(makeRunDir(base / "host").empty());
        port = std::to_string(freeLoopbackPort());
    }
    // Processes are stopped before the directories they run in are removed. After a failure the
    // tree is kept, so that its logs and outputs can be read. A game that the test has already
    // stopped is still in the list and is passed to stopGame a second time.
    void TearDown() override {
        for (GameProcess& g : games) stopGame(g);
        if (!HasFailure() && !base.empty()) fs::remove_all(base);
    }
    // The directory is relative to base. Tests call this repeatedly with "host", so a later server
    // finds the files an earlier one left there.
    GameProcess& start(const std::string& dir, const std::vector<std::string>& args) {
        games.push_back(startGame(base / dir, args));
        return games.back();
    }
    // The name is both the player's name and its run directory, so two players of one test need
    // different names. This returns once the process is started; a test that depends on the player
    // being in waits for "NAME join" in the host's output.
    GameProcess& join(const std::string& name) {
        makeRunDir(base / name);
        return start(name, {"--headless", "--join", "127.0.0.1", "--port", port, "--name", name});
    }
};

TEST_F(ServerRun, TheConfigurationFileSetsTheServerAndRunsItsStartCommands) {
    // The port stands only in this file, not on the command line. The later join on the same port
    // therefore also shows that the "port" line took effect.
    writeText(base / "host" / "server.cfg",
              "# a small night server\n"
              "dedicated\n"
              "max-players 6\n"
              "time-limit 600\n"
              "port " + port + "\n"
              "exec start.txt\n");
    // A comment and an empty line stand between the two commands. The checks below find the two
    // answers on neighbouring output lines, so neither of them prints anything.
    writeText(base / "host" / "start.txt", "auto off\n# nothing here\n\nsay evening\n");
    GameProcess& host = start("host", {"--config", "server.cfg"});
    ASSERT_TRUE(waitForOutput(host, "start server!\n")) << gameOutput(host) << gameErrors(host);
    // The first three lines are compared by position and none of them is "start server!", so the
    // start commands have to answer before the server reports that it is up.
    std::vector<std::string> lines = outputLines(gameOutput(host));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "wait...");
    EXPECT_EQ(lines[1], "auto off");
    EXPECT_EQ(lines[2], "<server>:evening");
    GameProcess& alpha = join("alpha");
    // The text comes from the client's output, so it shows that both configured values reached a
    // joining player, not just the host.
    EXPECT_TRUE(waitForOutput(alpha, "max players:6 / time limit:600sec\n")) << gameOutput(alpha);
    EXPECT_EQ(stopGame(alpha), 0);
    EXPECT_EQ(stopGame(host), 0);
}

// Two exit codes are kept apart here: 2 for a configuration line that is refused, 1 for a start
// command file that cannot be opened. Each server has ended before the next one is started, so all
// of them can use the same directory and port.
TEST_F(ServerRun, ABadConfigurationLineStopsTheStartWithItsNumber) {
    writeText(base / "host" / "server.cfg", "dedicated\nmax-players 6\nmax-player 7\n");
    GameProcess& host = start("host", {"--config", "server.cfg", "--port", port});
    EXPECT_EQ(waitForExit(host, 5000), 2);
    // The misspelt option is the third line, after "dedicated" and "max-players 6", hence
    // server.cfg:3.
    EXPECT_NE(gameErrors(host).find("korvane: server.cfg:3: unknown option max-player"), std::string::npos)
        << gameErrors(host);
    // Start commands that cannot be read stop the start too.
    writeText(base / "host" / "server.cfg", "dedicated\nexec missing.txt\n");
    GameProcess& again = start("host", {"--config", "server.cfg", "--port", port});
    EXPECT_EQ(waitForExit(again, 5000), 1);
    // This message is looked for on standard output, while the refused configuration lines are
    // looked for on standard error.
    EXPECT_NE(gameOutput(again).find("exec: cannot open missing.txt"), std::string::npos) << gameOutput(again);
    // Options that contradict each other name the line too.
    writeText(base / "host" / "server.cfg", "join 127.0.0.1\nport " + port + "\nclassic-hits\n");
    GameProcess& client = start("host", {"--config", "server.cfg"});
    EXPECT_EQ(waitForExit(client, 5000), 2);
    EXPECT_NE(gameErrors(client).find("korvane: server.cfg:3: --classic-hits is for a host\n"), std::string::npos)
        << gameErrors(client);
}

// A refused exec at the console leaves the server running, while the same refusal among the start
// commands ends it with code 1. The test checks both.
TEST_F(ServerRun, ExecRunsOnlyRegularFilesOfAtMost64KilobytesAndTheServerGoesOn) {
    fs::path dir = base / "host";
    // Opening a FIFO for reading normally blocks until a writer appears, and this one never gets a
    // writer. A server that simply opened it would hang, which the 5 second waits turn into a
    // failure.
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    // Exactly 64 KB runs; one byte more is refused whole.
    std::string fits = "say fits\n#";
    // The first part has 10 characters, so 65536 - 10 - 1 = 65525 times 'x' and a line break give
    // exactly 65536 bytes. The filler follows a '#', so it is a comment and only "say fits" has an
    // effect.
    fits += std::string(64 * 1024 - fits.size() - 1, 'x') + "\n";
    ASSERT_EQ(fits.size(), 64u * 1024u);
    writeText(dir / "fits.txt", fits);
    // This file has 14 + 65536 = 65550 bytes. Its command comes first, so a server that ran the
    // part below the limit would say "too large"; the check after the loop makes sure that it did
    // not.
    writeText(dir / "large.txt", "say too large\n" + std::string(64 * 1024, '#'));
    GameProcess& host = start("host", {"--dedicated", "--port", port});
    ASSERT_TRUE(waitForOutput(host, "start server!\n")) << gameErrors(host);
    // The accepted file comes last, so it also shows that exec still works after the refusals.
    const struct {
        const char* file;
        const char* said;
    } cases[] = {
        {"/dev/zero", "exec: /dev/zero is not a regular file\n"},
        {"pipe", "exec: pipe is not a regular file\n"},
        {"folder", "exec: folder is not a regular file\n"},
        {"large.txt", "exec: large.txt is larger than 64 KB\n"},
        {"fits.txt", "<server>:fits\n"},
    };
    // Each answer is awaited before the next command is typed, so a command that hangs is reported
    // with its own file name.
    for (const auto& c : cases) {
        typeLine(host, std::string("exec ") + c.file);
        EXPECT_TRUE(waitForOutput(host, c.said, 1, 5000)) << c.file << "\n" << gameOutput(host);
    }
    EXPECT_EQ(gameOutput(host).find("too large"), std::string::npos) << gameOutput(host);
    // The console still answers, and the server ends when told.
    typeLine(host, "status");
    EXPECT_TRUE(waitForOutput(host, "no players\n", 1, 5000)) << gameOutput(host);
    EXPECT_EQ(stopGame(host, SIGTERM, 5000), 0);
    // A start command file that is no file stops the start.
    writeText(dir / "server.cfg", "dedicated\nexec pipe\n");
    GameProcess& again = start("host", {"--config", "server.cfg", "--port", port});
    EXPECT_EQ(waitForExit(again, 5000), 1);
    EXPECT_NE(gameOutput(again).find("exec: pipe is not a regular file"), std::string::npos) << gameOutput(again);
}

// Every line of the file begins with an ISO-8601 UTC time stamp; the texts after it.
std::vector<std::string> stampedTexts(const fs::path& path) {
    std::vector<std::string> texts;
    // regex_match needs the whole line to fit, so a line without a stamp, or with anything before
    // it, fails. The group takes all that follows the single blank after the 'Z'.
    std::regex stamped(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ (.*))");
    for (const std::string& line : outputLines(readText(path))) {
        std::smatch m;
        EXPECT_TRUE(std::regex_match(line, m, stamped)) << line;
        // After a failed match m is empty, so the raw line is kept. The failure is recorded
        // without ending the function, and the caller still gets one text for each line.
        texts.push_back(m.size() > 1 ? m[1].str() : line);
    }
    return texts;
}

// Compares whole texts, not parts of them: "alpha join" is not found in a longer line that
// contains it.
bool holds(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST_F(ServerRun, TheLogFileHoldsStampedLinesAndIsReopenedOnAHangUp) {
    GameProcess& host = start("host", {"--dedicated", "--port", port, "--log-file", "server.log"});
    ASSERT_TRUE(waitForOutput(host, "start server!\n")) << gameErrors(host);
    join("alpha");
    // Waiting for the join before the file is moved puts its line into the old file, where it is
    // looked for later.
    ASSERT_TRUE(waitForOutput(host, "alpha join\n")) << gameOutput(host);
    // What logrotate does: move the file away, then tell the server.
    fs::rename(base / "host" / "server.log", base / "host" / "server.log.1");
    kill(host.pid, SIGHUP);
    // This line is the marker for the switch: it must be in the new file and must be missing from
    // the old one.
    typeLine(host, "say after the rotation");
    ASSERT_TRUE(waitForOutput(host, "<server>:after the rotation\n")) << gameOutput(host);
    EXPECT_EQ(stopGame(host), 0);

    std::vector<std::string> before = stampedTexts(base / "host" / "server.log.1");
    ASSERT_FALSE(before.empty());
    // No limits were given on the command line, so this line also fixes the defaults of 10 players
    // and 150 seconds. It holds the program's version and has to change together with it.
    EXPECT_EQ(before[0], "start-up: korvane 1.8, host on port " + port + ", max players 10, time limit 150sec");
    EXPECT_TRUE(holds(before, "start server!"));
    EXPECT_TRUE(holds(before, "alpha join"));
    EXPECT_FALSE(holds(before, "<server>:after the rotation"));
    std::vector<std::string> after = stampedTexts(base / "host" / "server.log");
    ASSERT_FALSE(after.empty());
    EXPECT_TRUE(holds(after, "<server>:after the rotation"));
    EXPECT_TRUE(holds(after, "server shutting down"));
    // Compared with back(), so nothing may be logged after the exit code.
    EXPECT_EQ(after.back(), "shutdown: exit code 0");
    // Standard output stays as it was, without time stamps.
    EXPECT_NE(gameOutput(host).find("\nalpha join\n"), std::string::npos);
}


// A log file on a full disk loses its lines: that is said once, on standard
// error and in the message log, however many lines follow.
TEST_F(ServerRun, ALogFileOnAFullDiskIsReportedOnce) {
    // On Linux this device can be opened, but every write to it fails with "No space left on
    // device".
    GameProcess& host = start("host", {"--dedicated", "--port", port, "--log-file", "/dev/full"});
    ASSERT_TRUE(waitForOutput(host, "start server!\n")) << gameErrors(host);
    for (int i = 0; i < 5; i++) typeLine(host, "say line " + std::to_string(i));
    // Waiting for the last of the five lines puts the two counts below after all the lines that
    // could have repeated the message.
    ASSERT_TRUE(waitForOutput(host, "<server>:line 4\n")) << gameOutput(host);
    const std::string told = "log file: cannot write /dev/full: No space left on device; its lines are lost\n";
    EXPECT_EQ(countOf(gameErrors(host), told), 1) << gameErrors(host);
    EXPECT_EQ(countOf(gameOutput(host), told), 1) << gameOutput(host);
    EXPECT_EQ(stopGame(host), 0);
}

// korvane-admin SOCKET COMMAND...: its exit code and what it printed.
struct AdminRun {
    int code;
    // Standard output followed by standard error, so text from the two is not in the order in
    // which it was printed.
    std::string out;
};

// The tool runs in dir, so a relative socket name such as "admin.sock" is found there. It gets its
// own output file names because dir is usually also the directory of a running server. Each word
// is passed as a separate argument, and the call waits up to 8 seconds for the tool to end.
AdminRun runAdmin(const fs::path& dir, const std::vector<std::string>& words) {
    std::vector<std::string> argv = {std::string(KORVANE_BINARY_DIR) + "/korvane-admin"};
    argv.insert(argv.end(), words.begin(), words.end());
    GameProcess tool = startProcess(argv, dir, {"admin_out.txt", "admin_err.txt"});
    int code = waitForExit(tool, 8000);
    return {code, gameOutput(tool) + gameErrors(tool)};
}

// Returns a connected descriptor that the caller has to close, or -1 with nothing left open. The
// address starts as zeros and at most its size minus one is copied, so the path always ends with a
// null byte; a longer path would be cut.
int connectTo(const fs::path& socketPath) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Writes up to `bytes` of text without waiting; returns what the socket took.
size_t sendWithoutWaiting(int fd, const std::string& text, size_t bytes) {
    size_t sent = 0;
    while (sent < bytes) {
        // Each piece starts at the beginning of the text, so the text is repeated until the total
        // is reached: 64 KB asked for as 1 MB goes out as 16 pieces if the socket takes them
        // whole.
        size_t piece = std::min(text.size(), bytes - sent);
        // Without MSG_DONTWAIT a peer that stops reading would block the test. Without
        // MSG_NOSIGNAL a connection closed by the server would end the test program with SIGPIPE.
        ssize_t n = send(fd, text.data(), piece, MSG_DONTWAIT | MSG_NOSIGNAL);
        // A full buffer and a closed connection both end the loop; the caller only learns how much
        // was taken.
        if (n <= 0) break;
        sent += (size_t)n;
    }
    return sent;
}

TEST_F(ServerRun, TheAdminSocketRunsConsoleCommandsForTheServersUserOnly) {
    GameProcess& host = start("host", {"--dedicated", "--port", port, "--admin-socket", "admin.sock"});
    ASSERT_TRUE(waitForOutput(host, "start server!\n")) << gameErrors(host);
    struct stat made;
    // lstat looks at the path itself, so a link to a socket would not pass. The mode 0600 is what
    // limits the channel to the user the server runs as.
    ASSERT_EQ(lstat((base / "host" / "admin.sock").c_str(), &made), 0);
    EXPECT_TRUE(S_ISSOCK(made.st_mode));
    EXPECT_EQ(made.st_mode & 0777, 0600u);

    join("alpha");
    ASSERT_TRUE(waitForOutput(host, "alpha join\n")) << gameOutput(host);
    AdminRun status = runAdmin(base / "host", {"admin.sock", "status"});
    EXPECT_EQ(status.code, 0) << status.out;
    std::vector<std::string> lines = outputLines(status.out);
    // One line for the state, one heading and one row for alpha, which is why the join is awaited
    // first.
    ASSERT_EQ(lines.size(), 3u) << status.out;
    EXPECT_EQ(lines[0], "at the menu");
    EXPECT_EQ(lines[1].substr(0, 8), "num name");
    EXPECT_TRUE(std::regex_match(lines[2], std::regex(R"( +\d+ alpha +- .* 127\.0\.0\.1 .* watching)"))) << lines[2];

    // The answer's outcome is the exit code: done, refused, unknown.
    const struct {
        // Passed after the socket name as separate arguments. "hello" and "all" come back as
        // "hello all", so the words reach the server joined by a blank.
        std::vector<std::string> words;
        int code;
        // Compared with the whole output, so the outcome line that the server sends after each
        // answer must not be printed by the tool.
        std::string out;
    } outcomes[] = {
        {{"dance", "3"}, 2, "unknown command: dance\n"},
        {{"kick", "11"}, 1, "player number error\n"},
        {{"start", "99"}, 1, "start needs a mission number 0..12\n"},
        {{"kickbot"}, 1, "no bot to kick\n"},
        {{"auto", "on"}, 0, "auto on\n"},
        // What the command logs comes back too.
        {{"say", "hello", "all"}, 0, "<server>:hello all\n"},
        // A line of the answer that only looks like an outcome is printed.
        {{"say", "#status", "2"}, 0, "<server>:#status 2\n"},
    };
    for (const auto& o : outcomes) {
        std::vector<std::string> words = {"admin.sock"};
        words.insert(words.end(), o.words.begin(), o.words.end());
        AdminRun run = runAdmin(base / "host", words);
        EXPECT_EQ(run.code, o.code) << o.words[0] << "\n" << run.out;
        EXPECT_EQ(run.out, o.out) << o.words[0];
    }

    // A second server cannot take the socket of a running one.
    makeRunDir(base / "second");
    // The second server has its own directory and port, which leaves the socket as the only thing
    // both want. The path is absolute because the server runs elsewhere.
    GameProcess& second = start("second", {"--dedicated", "--port", std::to_string(freeLoopbackPort()),
                                           "--admin-socket", (base / "host" / "admin.sock").string()});
    EXPECT_EQ(waitForExit(second, 5000), 1);
    EXPECT_NE(gameErrors(second).find("a running server answers on"), std::string::npos) << gameErrors(second);

    // The tool must still receive its answer although the command ends the server. The server then
    // takes its socket file with it, so the next call finds nothing to connect to.
    AdminRun quit = runAdmin(base / "host", {"admin.sock", "quit"});
    EXPECT_EQ(quit.code, 0) << quit.out;
    EXPECT_EQ(waitForExit(host, 5000), 0);
    EXPECT_FALSE(fs::exists(base / "host" / "admin.sock"));
    // Nobody answers any more.
    AdminRun gone = runAdmin(base / "host", {"admin.sock", "status"});
    EXPECT_EQ(gone.code, 1);
    EXPECT_NE(gone.out.find("cannot connect"), std::string::npos) << gone.out;
}

// Eight connections that never send anything take all places. The test then checks that a ninth is
// refused and that the places come free after the 2 seconds set here.
TEST_F(ServerRun, SilentAdminConnectionsAreClosedAndFreeTheirPlaces) {
    GameProcess& host = start("host", {"--dedicated", "--port", port, "--admin-socket", "admin.sock",
                                       "--admin-idle-timeout", "2"});
    ASSERT_TRUE(waitForOutput(host, "start server!\n")) << gameErrors(host);
    fs::path socketPath = base / "host" / "admin.sock";
    std::vector<int> silent;
    for (int i = 0; i < 8; i++) silent.push_back(connectTo(socketPath));
    for (int fd : silent) ASSERT_GE(fd, 0);
    // Every place is held: the next one is refused, and says so by its code.
    AdminRun full = runAdmin(base / "host", {"admin.sock", "version"});
    EXPECT_EQ(full.code, 1) << full.out;
    EXPECT_EQ(full.out, "too many admin connections\n");
    // The silent ones are let go after their time, and the channel serves again.
    for (int fd : silent) {
        // A closed connection counts as readable, so poll returns for it. The wait of 5 seconds
        // leaves room beyond the timeout of 2.
        pollfd closed{fd, POLLIN, 0};
        EXPECT_EQ(poll(&closed, 1, 5000), 1);
        char byte;
        // Zero means that the connection was closed without a single byte being sent; a farewell
        // message would give 1 here.
        EXPECT_EQ(recv(fd, &byte, 1, MSG_DONTWAIT), 0);
        close(fd);
    }
    AdminRun served = runAdmin(base / "host", {"admin.sock", "version"});
    EXPECT_EQ(served.code, 0) << served.out;
    EXPECT_EQ(served.out, "1.8\n");
    EXPECT_EQ(stopGame(host), 0);
}

TEST_F(ServerRun, AStaleAdminSocketIsReplaced) {
    // What a killed server leaves: a socket file nobody listens on.
    fs::path stale = base / "host" / "admin.sock";
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    strncpy(address.sun_path, stale.c_str(), sizeof address.sun_path - 1);
    // bind creates the socket file and close does not remove it. As nobody ever listens on it, a
    // connection attempt is refused, and that is how it differs from the socket of a running
    // server.
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
    ASSERT_TRUE(fs::exists(stale));
    GameProcess& host = start("host", {"--dedicated", "--port", port, "--admin-socket", "admin.sock"});
    ASSERT_TRUE(waitForOutput(host, "start server!\n")) << gameErrors(host);
    // An answer shows that the path now leads to the new server.
    EXPECT_EQ(runAdmin(base / "host", {"admin.sock", "version"}).out, "1.8\n");
    // A path that is no socket is never replaced.
    writeText(base / "host" / "notes.txt", "keep me");
    makeRunDir(base / "second");
    GameProcess& second = start("second", {"--dedicated", "--port", std::to_string(freeLoopbackPort()),
                                           "--admin-socket", (base / "host" / "notes.txt").string()});
    EXPECT_EQ(waitForExit(second, 5000), 1);
    EXPECT_EQ(readText(base / "host" / "notes.txt"), "keep me");
}

// Three difficult connections stay open at the same time while the admin tool, the console and a
// joined player are each checked for normal service.
TEST_F(ServerRun, HostileAdminClientsChangeNothingForThePlayers) {
    GameProcess& host = start("host", {"--dedicated", "--port", port, "--admin-socket", "admin.sock"});
    ASSERT_TRUE(waitForOutput(host, "start server!\n")) << gameErrors(host);
    GameProcess& alpha = join("alpha");
    ASSERT_TRUE(waitForOutput(host, "alpha join\n")) << gameOutput(host);
    fs::path socketPath = base / "host" / "admin.sock";

    // One sends a megabyte without a line break; one asks and asks and never reads.
    int flood = connectTo(socketPath);
    ASSERT_GE(flood, 0);
    // The result is not checked, because the server may close the connection before the whole
    // megabyte is sent.
    sendWithoutWaiting(flood, std::string(64 * 1024, 'x'), 1024 * 1024);
    int deaf = connectTo(socketPath);
    ASSERT_GE(deaf, 0);
    std::string asks;
    for (int i = 0; i < 1000; i++) asks += "status\n";
    // 1000 lines of 7 bytes make 7000 bytes, repeated up to 200 times: at most 1,400,000 bytes of
    // questions whose answers are never read. How much the socket takes depends on the server, so
    // only more than nothing is required.
    size_t asked = sendWithoutWaiting(deaf, asks, 200 * asks.size());
    EXPECT_GT(asked, 0u);
    // Several connections at once: the others are answered as before.
    int waiting = connectTo(socketPath);
    ASSERT_GE(waiting, 0);

    AdminRun status = runAdmin(base / "host", {"admin.sock", "status"});
    EXPECT_EQ(status.code, 0) << status.out;
    EXPECT_NE(status.out.find(" alpha "), std::string::npos) << status.out;
    ASSERT_EQ(send(waiting, "version\n", 8, MSG_NOSIGNAL), 8);
    char answer[32] = {};
    pollfd ready{waiting, POLLIN, 0};
    ASSERT_EQ(poll(&ready, 1, 5000), 1);
    // The answer, its outcome and the empty line that ends it.
    std::string whole;
    // A stream may deliver the answer in pieces, so reading goes on until the empty line. A
    // silence of 5 seconds or a closed connection also ends the loop, and the comparison then
    // fails.
    while (whole.find("\n\n") == std::string::npos && poll(&ready, 1, 5000) == 1) {
        ssize_t n = recv(waiting, answer, sizeof answer - 1, 0);
        if (n <= 0) break;
        whole.append(answer, (size_t)n);
    }
    // The answer as it is sent: the text, the outcome with its number, and an empty line. The
    // admin tool prints only the text and ends with that number as its exit code.
    EXPECT_EQ(whole, "1.8\n#status 0 done\n\n");
    typeLine(host, "say still here");
    EXPECT_TRUE(waitForOutput(alpha, "<server>:still here\n", 1, 5000)) << gameOutput(alpha);
    EXPECT_EQ(gameOutput(alpha).find("error! disconnect"), std::string::npos);

    // The flooding client was let go.
    pollfd closed{flood, POLLIN, 0};
    ASSERT_EQ(poll(&closed, 1, 5000), 1);
    char byte;
    // Either a plain close (0) or an error (-1) is accepted, since closing a socket with unread
    // data can reach the peer as a reset.
    EXPECT_LE(recv(flood, &byte, 1, MSG_DONTWAIT), 0);
    close(flood);
    close(deaf);
    close(waiting);
    EXPECT_EQ(stopGame(host), 0);
}


// The first three columns of a line in the mission list. Its index in the returned vector is the
// mission number that "start N" and "rotation" use.
struct MissionLine {
    std::string folder, shortName, title;
};

// The missions of the build's data/missions.txt, in menu order.
std::vector<MissionLine> missionLines() {
    std::vector<MissionLine> lines;
    for (const std::string& line : outputLines(readText(fs::path(KORVANE_RUN_DIR) / "data" / "missions.txt"))) {
        // Comments and empty lines must not take an index, or the numbers would no longer match
        // the server's.
        if (line.empty() || line[0] == '#') continue;
        // a, b and c are the first three tabs. For "f<tab>S<tab>T<tab>more" they are 1, 3 and 5,
        // which gives "f", "S" and "T". Without a third tab the title runs to the end of the line;
        // two tabs are required.
        size_t a = line.find('\t'), b = line.find('\t', a + 1);
        size_t c = line.find('\t', b + 1);
        lines.push_back({line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1, c - b - 1)});
    }
    return lines;
}

// The run directory's data/ becomes a tree of links to the build's, with the
// given mission folders as directories of links whose files can be broken.
void ownMissionFolders(const fs::path& runDir, const std::vector<std::string>& folders) {
    fs::path data = runDir / "data";
    // This takes away a link without touching its target, or an empty directory; it throws on a
    // directory with content. It therefore works once, on a run directory whose data/ is not
    // filled yet.
    fs::remove(data);
    fs::create_directory(data);
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(KORVANE_RUN_DIR) / "data")) {
        std::string name = e.path().filename().string();
        if (std::find(folders.begin(), folders.end(), name) == folders.end()) {
            fs::create_symlink(e.path(), data / name);
            continue;
        }
        // A real directory with one link for each file: removing such a link leaves the build's
        // own file in place, so a test can break a mission for its server alone.
        fs::create_directory(data / name);
        for (const fs::directory_entry& f : fs::directory_iterator(e.path()))
            fs::create_symlink(f.path(), data / name / f.path().filename());
    }
}

TEST_F(ServerRun, ARotationSkipsMissionsWhoseFilesAreBrokenAndSaysOnceWhenNoneIsLeft) {
    std::vector<MissionLine> missions = missionLines();
    // Missions 1 to 3 are used below, and 3 is the one whose files stay intact.
    ASSERT_GE(missions.size(), 4u);
    ownMissionFolders(base / "host", {missions[1].folder, missions[2].folder});
    writeText(base / "host" / "server.cfg", "dedicated\nmission 1\nrotation 1 2\n");
    GameProcess& host = start("host", {"--config", "server.cfg", "--port", port});
    // The files must still be good at this point, because a server that can start no mission of
    // its rotation ends during the start.
    ASSERT_TRUE(waitForOutput(host, "start server!\n")) << gameErrors(host);
    // The files go bad while the server runs: one is gone, one is cut short.
    fs::path first = base / "host" / "data" / missions[1].folder / "temp.bd1";
    fs::path second = base / "host" / "data" / missions[2].folder / "temp.bd1";
    // Both links go before the short file is written. Writing while the second link was still
    // there would overwrite the build's file behind it.
    fs::remove(first);
    fs::remove(second);
    writeText(second, "0123456789");
    join("alpha");
    join("bravo");
    // This message follows the failed attempts, so the output read next already holds the reasons
    // for both missions.
    ASSERT_TRUE(waitForOutput(host, "no mission of the rotation can be started; waiting at the menu\n"))
        << gameOutput(host);
    std::string said = gameOutput(host);
    EXPECT_NE(said.find("mission 1 (" + missions[1].shortName + ") skipped: block file ./data/" +
                        missions[1].folder + "/temp.bd1 is missing\n"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("mission 2 (" + missions[2].shortName + ") skipped: block file ./data/" +
                        missions[2].folder + "/temp.bd1 is damaged (10 bytes)\n"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("START - "), std::string::npos) << said;

    typeLine(host, "start 1");
    EXPECT_TRUE(waitForOutput(host, "mission 1 cannot start: block file ./data/" + missions[1].folder +
                                        "/temp.bd1 is missing\n"))
        << gameOutput(host);
    // Well past the rotation's three seconds at the menu: said once, still running.
    usleep(3500 * 1000);
    EXPECT_EQ(countOf(gameOutput(host), "no mission of the rotation can be started"), 1) << gameOutput(host);
    // Mission 3 is not in the rotation and its files are whole, so the operator can still start it
    // from the waiting server.
    typeLine(host, "start 3");
    EXPECT_TRUE(waitForOutput(host, "START - " + missions[3].title + "\n")) << gameOutput(host);
    EXPECT_EQ(stopGame(host), 0);
}

// Files that are there but cannot be read are told apart from missing ones:
// an unreadable mission list stops the start with its reason, a mission file
// that became unreadable is named as such.
TEST_F(ServerRun, FilesThatCannotBeReadAreNamedSoAndAnUnreadableMissionListStopsTheStart) {
    std::vector<MissionLine> missions = missionLines();
    ASSERT_GE(missions.size(), 2u);
    ownMissionFolders(base / "host", {missions[1].folder});
    fs::path list = base / "host" / "data" / "missions.txt";
    fs::remove(list);
    // A directory in the place of the file exists but cannot be read as one, even by a user whom
    // permission bits would not stop.
    fs::create_directory(list);
    GameProcess& refused = start("host", {"--dedicated", "--port", port});
    EXPECT_EQ(waitForExit(refused, 5000), 1);
    EXPECT_NE(gameErrors(refused).find("./data/missions.txt cannot be read: Is a directory\n"), std::string::npos)
        << gameErrors(refused);
    EXPECT_EQ(gameOutput(refused).find("start server!"), std::string::npos) << gameOutput(refused);

    // The directory is empty, so a plain remove is enough before the link to the real list is put
    // back.
    fs::remove(list);
    fs::create_symlink(fs::path(KORVANE_RUN_DIR) / "data" / "missions.txt", list);
    GameProcess& host = start("host", {"--dedicated", "--port", port});
    ASSERT_TRUE(waitForOutput(host, "start server!\n")) << gameErrors(host);
    fs::path block = base / "host" / "data" / missions[1].folder / "temp.bd1";
    // Changed while the server runs, so the file is found unreadable when the mission is started
    // and not during the server's start.
    fs::remove(block);
    fs::create_directory(block);
    join("alpha");
    ASSERT_TRUE(waitForOutput(host, "alpha join\n")) << gameOutput(host);
    typeLine(host, "start 1");
    EXPECT_TRUE(waitForOutput(host, "mission 1 cannot start: block file ./data/" + missions[1].folder +
                                        "/temp.bd1 cannot be read: it is not a regular file\n"))
        << gameOutput(host);
    EXPECT_EQ(stopGame(host), 0);
}

TEST_F(ServerRun, TheOperatorEndsAMatchOrStartsAnotherAndAStartFileStartsOne) {
    std::vector<MissionLine> missions = missionLines();
    ASSERT_GE(missions.size(), 4u);
    // A limit of 600 seconds keeps a match from ending by itself, so each end seen below comes
    // from the operator.
    GameProcess& host = start("host", {"--dedicated", "--port", port, "--mission", "0", "--time-limit", "600"});
    ASSERT_TRUE(waitForOutput(host, "start server!\n")) << gameErrors(host);
    GameProcess& alpha = join("alpha");
    join("bravo");
    ASSERT_TRUE(waitForOutput(host, "START - " + missions[0].title + "\n")) << gameOutput(host);
    typeLine(host, "status");
    // "59" is the beginning of the remaining time, 590 to 599 seconds, so the status must be
    // answered within about ten seconds of the match's start.
    EXPECT_TRUE(waitForOutput(host, "mission 0 (" + missions[0].shortName + ") playing, 59")) << gameOutput(host);
    // "start N" in a match: this one ends, N follows after the pause.
    typeLine(host, "start 2");
    EXPECT_TRUE(waitForOutput(alpha, "the operator ends the match: " + missions[2].shortName + " is next\n"))
        << gameOutput(alpha);
    EXPECT_TRUE(waitForOutput(host, "START - " + missions[2].title + "\n")) << gameOutput(host);
    typeLine(host, "endmatch");
    EXPECT_TRUE(waitForOutput(alpha, "the operator ends the match\n")) << gameOutput(alpha);
    // Switched off before the rotation starts another match; the second "endmatch" then has
    // nothing to end and says so.
    typeLine(host, "auto off");
    typeLine(host, "endmatch");
    EXPECT_TRUE(waitForOutput(host, "no match runs\n")) << gameOutput(host);
    typeLine(host, "status");
    // The line breaks on both sides demand a line that consists of these words only.
    EXPECT_TRUE(waitForOutput(host, "\nat the menu\n")) << gameOutput(host);
    typeLine(host, "map 3");
    EXPECT_TRUE(waitForOutput(host, "START - " + missions[3].title + "\n")) << gameOutput(host);
    // Missions 0, 2 and 3. A fourth start would mean that the server had begun a match by itself.
    EXPECT_EQ(countOf(gameOutput(host), "START - "), 3) << gameOutput(host);
    EXPECT_EQ(stopGame(host), 0);

    // A start file's "start N": the server plays N from the start, nobody in yet.
    writeText(base / "host" / "server.cfg", "dedicated\nstart 1\n");
    GameProcess& started = start("host", {"--config", "server.cfg", "--port", port});
    EXPECT_TRUE(waitForOutput(started, "START - " + missions[1].title + "\n")) << gameOutput(started);
    EXPECT_EQ(stopGame(started), 0);
    writeText(base / "host" / "server.cfg", "dedicated\nstart 99\n");
    GameProcess& refused = start("host", {"--config", "server.cfg", "--port", port});
    EXPECT_EQ(waitForExit(refused, 5000), 2);
    // The message is compared only up to "0..", so it does not depend on how many missions the
    // list holds.
    EXPECT_NE(gameErrors(refused).find("server.cfg:2: start needs a mission number 0.."), std::string::npos)
        << gameErrors(refused);
}

}  // namespace
