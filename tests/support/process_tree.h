#pragma once
// The processes a test's programs started, read from /proc: whose children
// they are, whether they still run, and waiting for them all to end.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// The processes whose parent is pid.
inline std::vector<pid_t> childrenOf(pid_t parent) {
    std::vector<pid_t> out;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state;
        pid_t ppid;
        if (rest >> state >> ppid && ppid == parent) out.push_back((pid_t)std::stoi(name));
    }
    return out;
}

// Still running: present and not a zombie.
inline bool processRunning(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

inline bool allEndWithin(const std::vector<pid_t>& pids, int ms) {
    for (int waited = 0; waited < ms; waited += 50) {
        bool any = false;
        for (pid_t p : pids) any = any || processRunning(p);
        if (!any) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}
