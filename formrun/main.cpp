#include <cstdio>
#include <string>

#include "formrun/app_menu.h"
#include "pc/terminal_host.h"

int main() {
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
