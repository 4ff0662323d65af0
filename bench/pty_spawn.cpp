/*
 * Opens and sizes a pseudo-terminal, then forks a child that takes the slave as its terminal and
 * standard streams before it becomes the program.
 */
#include "bench/pty_spawn.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace bench {

bool spawn_in_pty(const std::string& program, const std::string& dir, int& master, pid_t& pid) {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return false;
    const char* slave_name = ptsname(master);
    if (!slave_name) return false;
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    ioctl(master, TIOCSWINSZ, &ws);
    const std::string slave_path = slave_name;
    pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // A session leader without a terminal is what TIOCSCTTY asks for, so this comes first.
        setsid();
        const int slave = ::open(slave_path.c_str(), O_RDWR);
        if (slave < 0) _exit(127);
        ioctl(slave, TIOCSCTTY, 0);
        for (int fd = 0; fd < 3; ++fd) dup2(slave, fd);
        if (slave > 2) ::close(slave);
        if (chdir(dir.c_str()) != 0) _exit(127);
        setenv("TERM", "xterm-256color", 1);
        unsetenv("COLORTERM");
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Tells only that the fork worked; a failed chdir or exec shows later as exit status 127.
    return true;
}

}  // namespace bench
