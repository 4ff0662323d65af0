#include <string>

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
