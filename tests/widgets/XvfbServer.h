#pragma once

#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace kelvo {

/// An Xvfb of the test's own. It takes a display number well away from the
/// usual ones and reports itself ready through -displayfd, so no test sleeps.
class XvfbServer {
public:
    explicit XvfbServer(const std::vector<std::string>& options)
    {
        const int first = 300 + getpid() % 300;
        for (int number = first; number < first + 20 && display_.empty(); ++number) {
            if (!inUse(number))
                start(number, options);
        }
    }

    ~XvfbServer()
    {
        if (pid_ > 0) {
            kill(pid_, SIGCONT);
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    /// ":N" once the server takes clients; empty when Xvfb could not be started.
    const std::string& display() const { return display_; }
    pid_t pid() const { return pid_; }

private:
    static bool inUse(int number)
    {
        struct stat info {};
        const std::string n = std::to_string(number);
        return stat(("/tmp/.X" + n + "-lock").c_str(), &info) == 0 ||
               stat(("/tmp/.X11-unix/X" + n).c_str(), &info) == 0;
    }

    void start(int number, const std::vector<std::string>& options)
    {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        // Built before the fork: the child only calls exec.
        std::vector<std::string> words{"Xvfb",       ":" + std::to_string(number),
                                       "-displayfd", std::to_string(ready[1]),
                                       "-nolisten",  "tcp"};
        words.insert(words.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);

        const pid_t pid = fork();
        if (pid == 0) {
            close(ready[0]);
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        close(ready[1]);
        close(quiet);
        if (pid < 0) {
            close(ready[0]);
            return;
        }
        // Xvfb writes the display number when it is ready; a server that cannot
        // start closes the pipe without a word.
        std::string answer;
        char c = 0;
        while (read(ready[0], &c, 1) == 1 && c != '\n')
            answer += c;
        close(ready[0]);
        if (answer == std::to_string(number)) {
            pid_ = pid;
            display_ = ":" + answer;
        } else {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }

    pid_t pid_ = -1;
    std::string display_;
};

} // namespace kelvo
