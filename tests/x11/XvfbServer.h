#pragma once

#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace kelvo {

/// An Xvfb of the test's own. Xvfb picks a free display number itself and tells
/// it through -displayfd once it takes clients, so tests that start servers at
/// the same time never race for a number and no test sleeps.
class XvfbServer {
public:
    explicit XvfbServer(const std::vector<std::string>& options)
    {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        // Built before the fork: the child only calls exec.
        std::vector<std::string> words{"Xvfb", "-displayfd", std::to_string(ready[1]), "-nolisten",
                                       "tcp"};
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
        pid_ = pid;
        // A server that cannot start closes the pipe without a word.
        std::string number;
        char c = 0;
        while (read(ready[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(ready[0]);
        if (!number.empty())
            display_ = ":" + number;
    }

    ~XvfbServer()
    {
        if (pid_ > 0) {
            // A test may have left it stopped.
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
    pid_t pid_ = -1;
    std::string display_;
};

} // namespace kelvo
