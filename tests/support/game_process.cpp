/*
 * Runs programs for tests as child processes, with a pipe for standard input and log files in the
 * run directory for output. startProcess fills a GameProcess, and the other calls work from its
 * pid, console descriptor and log paths. Waiting for output means rereading the whole log every 20
 * ms. Whichever call reaps the child also closes the console and sets pid to -1, so later waits
 * and stops return at once.
 */
#include "tests/support/game_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

fs::path makeRunDir(const fs::path& dir) {
    std::error_code ignored;
    // create_directories returns false for a directory that already exists, so even the empty one
    // from freshTempDir has to go first.
    fs::remove_all(dir, ignored);
    if (!fs::create_directories(dir, ignored)) return {};
    std::string tool = std::string(KORVANE_BINARY_DIR) + "/korvane-config init " + (dir / "config.dat").string() +
                       " > /dev/null";
    if (system(tool.c_str()) != 0) return {};
    // A player who keeps the 640 x 480 window, which the tests' pictures are
    // taken of; without the line the game would pick a scale for the desktop.
    std::ofstream(dir / "settings.txt") << "scale 1\n";
    // The call clears the error code on success, so the test below sees only this link's result
    // and not an earlier error.
    fs::create_directory_symlink(fs::path(KORVANE_RUN_DIR) / "data", dir / "data", ignored);
    if (ignored) return {};
    return dir;
}

fs::path freshTempDir(const std::string& prefix) {
    std::string pattern = "/tmp/" + prefix + "_XXXXXX";
    // mkdtemp writes the chosen name over the six X characters, so it needs a writable buffer with
    // its own terminator.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    if (!mkdtemp(name.data())) return {};
    return fs::path(name.data());
}

fs::path freshRunDir(const std::string& prefix) {
    fs::path dir = freshTempDir(prefix);
    return dir.empty() ? dir : makeRunDir(dir);
}

namespace {

int openLog(const fs::path& path) { return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644); }

}  // namespace

GameProcess startProcess(const std::vector<std::string>& argv, const fs::path& dir, const ProcessLogs& logs,
                         const std::vector<std::string>& environment) {
    // A console write after the process has gone must fail, not end the test.
    signal(SIGPIPE, SIG_IGN);
    GameProcess game;
    game.dir = dir;
    game.outPath = dir / logs.out;
    game.errPath = dir / logs.err;
    if (argv.empty()) return game;
    // The logs are emptied before this returns, so that a wait for a line
    // never reads what an earlier process left in the same file.
    int out = openLog(game.outPath);
    // With one name for both, the descriptors share a single file offset, so the streams append
    // after each other instead of overwriting. A failed first open makes fcntl fail too, and the
    // check below catches both.
    int err = logs.err == logs.out ? fcntl(out, F_DUPFD_CLOEXEC, 0) : openLog(game.errPath);
    int pipeFds[2] = {-1, -1};
    if (out < 0 || err < 0 || pipe2(pipeFds, O_CLOEXEC) != 0) {
        if (out >= 0) close(out);
        if (err >= 0) close(err);
        return game;
    }
    // Everything the child needs is made before fork.
    std::vector<std::string> args = argv;
    // These pointers lead into the strings of args, which must stay unchanged until execv.
    std::vector<char*> argp;
    for (std::string& a : args) argp.push_back(a.data());
    argp.push_back(nullptr);
    std::vector<std::string> env = environment;
    pid_t pid = fork();
    if (pid == 0) {
        // _exit leaves the stdio buffers copied from the parent unflushed. A test reads 126 for a
        // failed chdir and 127 for a failed execv.
        if (chdir(dir.c_str()) != 0) _exit(126);
        // The copies made by dup2 lose the close-on-exec flag, so the program keeps 0, 1 and 2
        // while the original descriptors close at execv.
        dup2(pipeFds[0], 0);
        dup2(out, 1);
        dup2(err, 2);
        for (std::string& e : env) putenv(e.data());
        // execv does not search PATH, and after the chdir a relative argv[0] is resolved from dir.
        execv(argp[0], argp.data());
        _exit(127);
    }
    // The parent must not keep the read end: a write to the console fails after the child has gone
    // only when no reader is left.
    close(pipeFds[0]);
    close(out);
    close(err);
    if (pid < 0) {
        close(pipeFds[1]);
        return game;
    }
    game.pid = pid;
    game.console = pipeFds[1];
    return game;
}

GameProcess startGame(const fs::path& dir, const std::vector<std::string>& args, const ProcessLogs& logs,
                      const std::vector<std::string>& environment) {
    std::vector<std::string> argv = {std::string(KORVANE_BINARY_DIR) + "/korvane"};
    argv.insert(argv.end(), args.begin(), args.end());
    return startProcess(argv, dir, logs, environment);
}

bool typeLine(const GameProcess& game, const std::string& line) {
    if (game.console < 0) return false;
    std::string text = line + "\n";
    return write(game.console, text.data(), text.size()) == (ssize_t)text.size();
}

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string gameOutput(const GameProcess& game) { return readText(game.outPath); }

std::string gameErrors(const GameProcess& game) { return readText(game.errPath); }

int countOf(const std::string& text, const std::string& what) {
    int n = 0;
    // The search resumes one character after each match began, so overlaps count: "aa" occurs
    // twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

bool waitForOutput(const GameProcess& game, const std::string& text, int count, int timeoutMs) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < until) {
        if (countOf(gameOutput(game), text) >= count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A last look finds text that arrived during the final sleep, and gives a time-out of 0 one
    // check.
    return countOf(gameOutput(game), text) >= count;
}

namespace {

void forget(GameProcess& game) {
    game.pid = -1;
    if (game.console >= 0) close(game.console);
    game.console = -1;
}

// An exit with 3 gives 3, and an end by SIGKILL (9) gives 137.
int statusCode(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

bool hasEnded(GameProcess& game) {
    // A process that never started counts as ended. The exit status is dropped here, so a
    // waitForExit after a true answer returns -1.
    if (game.pid <= 0) return true;
    int status = 0;
    if (waitpid(game.pid, &status, WNOHANG) != game.pid) return false;
    forget(game);
    return true;
}

int waitForExit(GameProcess& game, int timeoutMs) {
    if (game.pid <= 0) return -1;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
        if (waitpid(game.pid, &status, WNOHANG) == game.pid) {
            forget(game);
            return statusCode(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // SIGKILL cannot be caught, so the blocking wait that follows is for a process already ending,
    // and it leaves no zombie.
    kill(game.pid, SIGKILL);
    waitpid(game.pid, nullptr, 0);
    forget(game);
    return -1;
}

int stopGame(GameProcess& game, int signal, int timeoutMs) {
    // Without this check a pid of -1 would make kill signal every process the user is allowed to
    // reach.
    if (game.pid <= 0) return -1;
    kill(game.pid, signal);
    return waitForExit(game, timeoutMs);
}

std::vector<std::string> outputLines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream s(text);
    // A final newline adds no empty line: "a\nb\n" gives two lines, while "a\n\nb" gives three.
    for (std::string line; std::getline(s, line);) lines.push_back(line);
    return lines;
}
