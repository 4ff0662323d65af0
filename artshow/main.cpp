// ARTSHOW: the art viewer on a terminal. Works on the current directory.
#include <cstdio>
#include <memory>
#include <string>

#include "artshow/main_screen.h"
#include "artshow/usage.h"
#include "pc/terminal_host.h"

int main(int argc, char** argv) {
    const auto args = pc::command_line::parse(artshow::kProgram, argc, argv);
    if (args.action != pc::command_line::Action::run)
        return pc::command_line::finish(artshow::kProgram, args);
    pc::Machine m;
    std::string error;
    std::unique_ptr<pc::TerminalHost> host = pc::TerminalHost::open(m, error);
    if (!host) {
        std::fprintf(stderr, "artshow: %s\n", error.c_str());
        return 1;
    }
    std::string report;
    int code = artshow::main_screen::run(m, report);
    // A fatal stop's report goes out only once the terminal is given back.
    host->close();
    if (!report.empty()) {
        std::fputs(report.c_str(), stdout);
        std::fflush(stdout);
    }
    return code;
}
