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
    const auto args = cli::command_line::parse(formrun::kProgram, argc, argv);
    if (args.action != cli::command_line::Action::run)
        return cli::command_line::finish(formrun::kProgram, args);
    host::WindowOptions win;
    if (std::string e = host::window_options(args, win); !e.empty())
        return cli::command_line::refuse(formrun::kProgram, e);
    if (args.operands.size() > 1)
        return cli::command_line::refuse(
            formrun::kProgram,
            "unexpected argument " + cli::quote::name(args.operands[1], cli::quote::Style::always));
    // formrun DIR: as if started in DIR.
    if (!args.operands.empty()) {
        const std::string dir(args.operands[0]);
        if (::chdir(dir.c_str()) != 0)
            return cli::command_line::refuse(formrun::kProgram,
                                             cli::quote::name(dir) + ": " + std::strerror(errno),
                                             cli::exit_code::kNoInput);
    }

    pc::Machine machine;
    host::ProgramHost host(machine, win, "formrun");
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
