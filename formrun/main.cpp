#include <cstdio>
#include <memory>
#include <string>

#include "formrun/app_menu.h"
#include "formrun/usage.h"
#include "host/terminal/terminal_host.h"
#include "host/window/window_host.h"

int main(int argc, char** argv) {
    const auto args = pc::command_line::parse(formrun::kProgram, argc, argv);
    if (args.action != pc::command_line::Action::run)
        return pc::command_line::finish(formrun::kProgram, args);
    pc::WindowOptions win;
    if (std::string e = pc::window_options(args, win); !e.empty())
        return pc::command_line::refuse(formrun::kProgram, e);

    pc::Machine machine;
    std::string error;
    std::unique_ptr<pc::WindowHost> window;
    std::unique_ptr<pc::TerminalHost> terminal;
    if (win.window) window = pc::WindowHost::open(machine, win, "formrun", error);
    else terminal = pc::TerminalHost::open(machine, error);
    if (!window && !terminal) {
        std::fprintf(stderr, "formrun: %s\n", error.c_str());
        return pc::exit_code::kNoDisplay;
    }
    const int code = formrun::run(machine);
    if (window) window->close();
    else terminal->close();
    return code;
}
