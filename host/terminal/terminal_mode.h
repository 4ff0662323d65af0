// A terminal taken over for the PC and given back as it was found: raw mode,
// auto-wrap off, given back on every way out (an end of the run, through
// cli/run_end; a job stop, after which it is taken again). One terminal per
// process: the handlers keep their state where they reach it without locks.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "pc/machine.h"

namespace host::terminal_mode {

// Raw mode on in_fd when it is a terminal, handlers installed, auto-wrap off
// and the screen cleared on out_fd. A resize or a return from a stop
// opens the machine's key `gate`. False, with error set, when the terminal cannot be taken.
bool take(int in_fd, int out_fd, pc::KeyGate* gate, std::string& error);
// Writes `restore` and puts back the settings and handlers found. Idempotent.
void give_back(std::string_view restore);
bool active();  // between take() and give_back()

// True once after each SIGWINCH, and after each return from a stop (the
// terminal's content is then unknown).
bool take_resized();
bool take_repaint();
bool signalled();  // either is pending

// What a signal handler writes to give the terminal back, kept current.
void publish_restore(std::string_view restore);

// The bytes that give the terminal back: default colours, cursor shown,
// auto-wrap on, and the cursor where the shell's prompt covers nothing the
// program left (below a notice of notice_lines, or below the last used row;
// the terminal's top row shows the screen's row top).
std::string restore_sequence(const pc::Machine& m, int notice_lines, int term_rows, int top = 0);

// Writes all of it, waiting out a full terminal; async-signal-safe.
void write_all(int fd, const char* p, size_t n);

}  // namespace host::terminal_mode
