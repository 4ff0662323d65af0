/*
 * Builds the fatal error line and shows it on the screen console, then holds the screen for a key
 * when a host is attached and not redirected.
 */
#include "formrun/runtime/error_report.h"

#include <cstdio>

#include "pc/host.h"

namespace formrun::runtime {

namespace {
constexpr uint16_t kCodeSegment = 0x1000;
}

std::string report_line(Error e, uint16_t where) {
    char address[16];
    // An offset of 0x2A prints as 1000:002A.
    std::snprintf(address, sizeof address, "%04X:%04X", unsigned{kCodeSegment}, unsigned{where});
    std::string line(error_message(e));
    line += " in module FORMRUN  at address ";
    line += address;
    return line;
}

int report_fatal(Screen& s, Error e, uint16_t where) {
    pc::Machine& m = *s.m;
    line_break(s);
    print(s, report_line(e, where), true);
    if (m.host && !m.host->redirected()) {
        line_break(s);
        print(s, "Hit any key to return to system");
        pc::sleep_ms(m, kReportPauseMs);
        while (pc::key_waiting(m)) pc::read_key(m);
        // Read only after the pause and the draining loop, so an earlier keystroke cannot dismiss
        // the report.
        pc::read_key(m);
        line_break(s);
    }
    return kFatalExitCode;
}

}  // namespace formrun::runtime
