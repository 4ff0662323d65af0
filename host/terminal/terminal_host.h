// The host for a real terminal: shows the machine's visible page on it, turns
// its key sequences into BIOS key words, and gives it back as it was found on
// every way out (close, exit, fatal signals, Ctrl-Z style stops).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/host_clock.h"
#include "host/pacing.h"
#include "host/terminal/frame_renderer.h"
#include "host/terminal/key_decoder.h"
#include "pc/host.h"

namespace host {

class TerminalHost : public pc::Host {
public:
    // Takes over the terminal on stdin/stdout (raw mode, no echo, auto-wrap
    // off, colours) and installs the signal handlers that give it back. When
    // stdin or stdout is no terminal it still runs (redirected() is true):
    // frames go to stdout, keys come from stdin. Returns null and sets error
    // when it cannot.
    static std::unique_ptr<TerminalHost> open(pc::Machine& m, std::string& error);
    // The same on other descriptors; colorterm stands in for $COLORTERM.
    static std::unique_ptr<TerminalHost> open_on(pc::Machine& m, int in_fd, int out_fd, const char* colorterm,
                                                 std::string& error);

    ~TerminalHost() override;
    TerminalHost(const TerminalHost&) = delete;
    TerminalHost& operator=(const TerminalHost&) = delete;

    // Shows the last frame, then gives the terminal back with the cursor on
    // the line after what the program left. Idempotent.
    void close();

    // Host. Once input has ended, a wait for a key gives the terminal back
    // and answers false; after Ctrl-C under the notice, so does the next key
    // test, and main ends with cli::run_end::stopped().
    bool poll() override;
    bool wait_key() override;
    uint64_t now_us() override;
    void sleep_until_us(uint64_t t) override;
    pc::LocalTime local_time() override;
    void bell() override;
    bool redirected() const override { return redirected_; }
    bool input_ended() const override { return in_eof_; }

    // Shows the screen now, whether or not a frame is due.
    void present();

private:
    TerminalHost(pc::Machine& m, int in_fd, int out_fd);

    void service(uint64_t now);  // input, signals, stores seen
    bool takes_input() const;
    void take_input(int timeout_ms);        // waits at most timeout_ms for input
    void deliver(uint64_t now, bool read);  // read: input was just looked at
    // Feeds the pacing policy and does what it says; true when the next key
    // test should come to the host too (it napped, or watches for stores).
    bool pace(pacing::Kind kind, uint64_t now);
    bool give_up();
    void start_watcher();
    void stop_watcher();
    void watch_input();  // the watcher thread
    void kick_watcher();
    void set_stay(bool on);
    void look_at(uint64_t t);  // opens the key gate at `t` (0: on the tick only)
    void ring_due_bell();
    void follow_with_viewport(bool same_mode);
    void update_size();
    void write_out(const std::string& bytes);
    std::string restore_sequence() const;
    void publish_restore();

    pc::Machine& m_;
    int in_fd_, out_fd_;
    bool in_tty_ = false, out_tty_ = false, redirected_ = false;
    bool open_ = false;
    int term_cols_ = 0, term_rows_ = 0;  // 0: unknown (not a terminal)

    // The machine state last presented, to tell cheaply that nothing changed.
    struct Seen {
        uint8_t columns, rows, cursor_col, cursor_row, cursor_start, cursor_end;
        const pc::Font* font;
        bool operator==(const Seen&) const = default;
    };
    Seen seen_{};
    std::vector<uint8_t> seen_video_;

    FrameRenderer renderer_;
    std::string out_buf_;
    KeyDecoder decoder_;
    std::vector<uint16_t> decoded_;
    bool in_eof_ = false;
    bool bell_due_ = false;
    bool gave_up_ = false;      // input ended and the program still waits
    bool interrupted_ = false;  // Ctrl-C under the notice: the run ends

    HostClock clock_;             // started at open
    uint64_t next_input_us_ = 0;  // when stdin is looked at next, without a watcher

    // A thread that only watches stdin and a tick, opening the machine's key
    // gate (shut till opened by each key test that reaches here) so that the
    // program's key tests stay memory reads until there is work. Only this
    // thread's flags are shared; all reading and decoding stays on the program's.
    std::unique_ptr<std::thread> watcher_;
    int watcher_pid_ = 0;
    int wake_fd_ = -1;  // eventfd: look at stdin again, or stop
    std::atomic<bool> input_ready_{false};
    std::atomic<bool> stop_{false};
    // Every key test comes to the host (the gate kept open): the watcher's
    // tick can be slow. Written only by the program's thread.
    std::atomic<bool> stay_{false};
    // When the watcher opens the gate of its own, off its tick (clock_.us(); 0: never).
    // Set by the program's thread, cleared by the watcher once it raised it.
    std::atomic<uint64_t> look_at_{0};
};

}  // namespace host
