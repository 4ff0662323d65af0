// How a program's main shows its PC: on the terminal, or in a window with
// --window. Both programs open, run on and close it the same way:
//
//   host::ProgramHost host(m, win, "formrun");
//   if (!host.opened()) return host.refuse();
//   try { code = run(m); } catch (const pc::InputEnded&) { return host.input_ended(); }
//   host.close();
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "host/terminal/terminal_host.h"
#include "host/window/window_host.h"

namespace host {

class ProgramHost {
public:
    // Opens a window named `program` when `o` asks for one, else takes over
    // the terminal; either is bound to `m`.
    ProgramHost(pc::Machine& m, const WindowOptions& o, std::string_view program);

    bool opened() const { return terminal_ || window_; }
    // When it did not open: says why on standard error and gives the exit code.
    int refuse() const;
    WindowHost* window() const { return window_.get(); }  // its mouse driver, for a program that reads one

    // Gives the terminal or the window back. Idempotent.
    void close();
    // Once the program stopped on InputEnded: closes, says why and gives the
    // exit code. A run the host ended itself says nothing: a closed window
    // ends as a hung-up terminal (129), Ctrl-C under the notice as SIGINT (130).
    int input_ended();

private:
    std::string program_;
    std::string error_;  // why it did not open
    std::unique_ptr<TerminalHost> terminal_;
    std::unique_ptr<WindowHost> window_;
};

}  // namespace host
