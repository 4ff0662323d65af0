// ARTSHOW: the art viewer on a terminal. Works on the current directory;
// `--png OUT FILE` writes a picture of FILE instead.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "artshow/main_screen.h"
#include "artshow/png_picture.h"
#include "pc/terminal_host.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    artshow::picture::Request png;
    std::string error = artshow::picture::take_options(args, png);
    if (error.empty() && !args.empty()) error = "unknown argument: " + args[0];
    if (!error.empty()) {
        std::fprintf(stderr, "artshow: %s\n", error.c_str());
        return 2;
    }
    if (png.asked) {
        const int code = artshow::picture::run(png, error);
        if (code != 0) std::fprintf(stderr, "artshow: %s\n", error.c_str());
        return code;
    }

    pc::Machine m;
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
