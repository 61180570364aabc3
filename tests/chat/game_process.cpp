/*
 * Runs the game as a child process and watches it from outside: lines go in through a pipe, and
 * results come back by rereading the out.txt that the child writes. A test makes the run
 * directory, starts the game in it, types lines and polls for text, then ends it with waitForExit
 * or stopGame. Once the child is reaped, pid and console become -1, so stopping it again does
 * nothing.
 */
#include "tests/chat/game_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

fs::path makeRunDir(const fs::path& dir) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string tool = std::string(KORVANE_BINARY_DIR) + "/korvane-config init " + (dir / "config.dat").string() +
                       " > /dev/null";
    if (system(tool.c_str()) != 0) return {};
    fs::create_directory_symlink(fs::path(KORVANE_RUN_DIR) / "data", dir / "data");
    return dir;
}

// Binding to port 0 lets the kernel choose, and getsockname reads the choice back. The socket is
// closed again, so the port is free but not reserved; 0 means failure.
int freeLoopbackPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    int port = 0;
    if (bind(fd, (sockaddr*)&a, sizeof a) == 0 && getsockname(fd, (sockaddr*)&a, &n) == 0) port = ntohs(a.sin_port);
    close(fd);
    return port;
}

GameProcess startGame(const fs::path& dir, const std::vector<std::string>& args) {
    // Typing to a game that has ended must make write fail, not kill the test process.
    signal(SIGPIPE, SIG_IGN);
    GameProcess game;
    game.dir = dir;
    int pipeFds[2];
    // Close-on-exec keeps games started later from inheriting this console; the copy dup2 puts on
    // descriptor 0 stays open.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return game;
    std::string program = std::string(KORVANE_BINARY_DIR) + "/korvane";
    std::vector<char*> argv;
    argv.push_back(program.data());
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        dup2(pipeFds[0], 0);
        int out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(pipeFds[0]);
    game.pid = pid;
    game.console = pipeFds[1];
    return game;
}

bool typeLine(const GameProcess& game, const std::string& line) {
    std::string text = line + "\n";
    return write(game.console, text.data(), text.size()) == (ssize_t)text.size();
}

std::string gameOutput(const GameProcess& game) {
    std::ifstream in(game.dir / "out.txt");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int countOf(const std::string& text, const std::string& what) {
    int n = 0;
    // Stepping by one counts overlapping matches too: "aa" is found twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

bool waitForOutput(const GameProcess& game, const std::string& text, int count, int timeoutMs) {
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        if (countOf(gameOutput(game), text) >= count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

int waitForExit(GameProcess& game, int timeoutMs) {
    if (game.pid <= 0) return -1;
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        int status = 0;
        if (waitpid(game.pid, &status, WNOHANG) == game.pid) {
            game.pid = -1;
            if (game.console >= 0) close(game.console);
            game.console = -1;
            // Death by a signal also gives -1, so it can't pass for a clean exit code 0.
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(game.pid, SIGKILL);
    // This wait may block: after SIGKILL it reaps the child so that no zombie stays.
    waitpid(game.pid, nullptr, 0);
    game.pid = -1;
    if (game.console >= 0) close(game.console);
    game.console = -1;
    return -1;
}

int stopGame(GameProcess& game) {
    // kill with pid -1 would signal every process the user may signal.
    if (game.pid <= 0) return -1;
    kill(game.pid, SIGTERM);
    return waitForExit(game);
}

std::vector<std::string> outputLines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream s(text);
    for (std::string line; std::getline(s, line);) lines.push_back(line);
    return lines;
}
