#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "cli/quote.h"
#include "formrun/app_menu.h"
#include "formrun/usage.h"
#include "host/program_host.h"

int main(int argc, char** argv) {
    const auto args = pc::command_line::parse(formrun::kProgram, argc, argv);
    if (args.action != pc::command_line::Action::run)
        return pc::command_line::finish(formrun::kProgram, args);
    pc::WindowOptions win;
    if (std::string e = pc::window_options(args, win); !e.empty())
        return pc::command_line::refuse(formrun::kProgram, e);
    if (args.operands.size() > 1)
        return pc::command_line::refuse(
            formrun::kProgram,
            "unexpected argument " + pc::quote::name(args.operands[1], pc::quote::Style::always));
    // formrun DIR: as if started in DIR.
    if (!args.operands.empty()) {
        const std::string dir(args.operands[0]);
        if (::chdir(dir.c_str()) != 0)
            return pc::command_line::refuse(formrun::kProgram,
                                            pc::quote::name(dir) + ": " + std::strerror(errno),
                                            pc::exit_code::kNoInput);
    }

    pc::Machine machine;
    pc::ProgramHost host(machine, win, "formrun");
    if (!host.opened()) return host.refuse();
    int code;
    try {
        code = formrun::run(machine);
    } catch (const pc::InputEnded&) {
        return host.input_ended();
    }
    host.close();
    return code;
}
