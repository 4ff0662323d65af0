#include <cstdio>
#include <string>

#include "formrun/app_menu.h"
#include "formrun/usage.h"
#include "pc/terminal_host.h"

int main(int argc, char** argv) {
    const auto args = pc::command_line::parse(formrun::kProgram, argc, argv);
    if (args.action != pc::command_line::Action::run)
        return pc::command_line::finish(formrun::kProgram, args);
    pc::Machine machine;
    std::string error;
    auto host = pc::TerminalHost::open(machine, error);
    if (!host) {
        std::fprintf(stderr, "formrun: %s\n", error.c_str());
        return 255;
    }
    const int code = formrun::run(machine);
    host->close();
    return code;
}
