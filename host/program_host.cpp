#include "host/program_host.h"

#include <cstdio>

#include "cli/run_end.h"

namespace host {

ProgramHost::ProgramHost(pc::Machine& m, const WindowOptions& o, std::string_view program)
    : program_(program) {
    if (o.window) window_ = WindowHost::open(m, o, program_, error_);
    else terminal_ = TerminalHost::open(m, error_);
}

int ProgramHost::refuse() const {
    std::fprintf(stderr, "%s: %s\n", program_.c_str(), error_.c_str());
    return cli::exit_code::kNoDisplay;
}

void ProgramHost::close() {
    if (window_) window_->close();
    if (terminal_) terminal_->close();
}

int ProgramHost::input_ended() {
    close();  // the message goes below what the program left
    // The host ended the run itself: Ctrl-C under the notice, the window closed.
    if (const int code = cli::run_end::stopped()) return code;
    std::fputs("Input ended while the program was waiting for a key.\n", stderr);
    return cli::exit_code::kInputEnded;
}

}  // namespace host
