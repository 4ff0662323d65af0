#include <cstdio>
#include <string>
#include <vector>

#include "formrun/app_menu.h"
#include "pc/terminal_host.h"
#include "pc/window_host.h"

namespace {

// Runs the program on the host `open` gives: the terminal, or a window.
template <typename Open>
int run_on(pc::Machine& machine, Open open) {
    std::string error;
    auto host = open(error);
    if (!host) {
        std::fprintf(stderr, "formrun: %s\n", error.c_str());
        return -1;
    }
    const int code = formrun::run(machine);
    host->close();
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    pc::WindowOptions win;
    std::string error = pc::take_window_options(args, win);
    if (error.empty() && !args.empty()) error = "unknown argument: " + args[0];
    if (!error.empty()) {
        std::fprintf(stderr, "formrun: %s\n", error.c_str());
        return 255;
    }
    pc::Machine machine;
    if (win.window) {
        const int code = run_on(machine, [&](std::string& e) { return pc::WindowHost::open(machine, win, "formrun", e); });
        return code < 0 ? 1 : code;   // no display: 1
    }
    const int code = run_on(machine, [&](std::string& e) { return pc::TerminalHost::open(machine, e); });
    return code < 0 ? 255 : code;
}
