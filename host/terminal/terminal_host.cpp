#include "host/terminal/terminal_host.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/run_end.h"
#include "host/host_clock.h"
#include "host/terminal/terminal_mode.h"
#include "host/terminal/terminal_size.h"

namespace host {
namespace {

using pacing::kFrameUs;
constexpr uint64_t kInputEveryUs = 1'000;  // how often polls look at stdin when no watcher does

TerminalHost* g_host = nullptr;

// Last chance on exit() from anywhere: the terminal must not stay raw.
void at_exit() {
    if (g_host) g_host->close();
}

}  // namespace

TerminalHost::TerminalHost(pc::Machine& m, int in_fd, int out_fd) : m_(m), in_fd_(in_fd), out_fd_(out_fd) {}

std::unique_ptr<TerminalHost> TerminalHost::open(pc::Machine& m, std::string& error) {
    return open_on(m, STDIN_FILENO, STDOUT_FILENO, std::getenv("COLORTERM"), error);
}

std::unique_ptr<TerminalHost> TerminalHost::open_on(pc::Machine& m, int in_fd, int out_fd,
                                                    const char* colorterm, std::string& error) {
    if (g_host) {
        error = "the terminal is already in use by this program";
        return nullptr;
    }
    std::unique_ptr<TerminalHost> h(new TerminalHost(m, in_fd, out_fd));
    h->in_tty_ = isatty(in_fd) == 1;
    h->out_tty_ = isatty(out_fd) == 1;
    h->redirected_ = !(h->in_tty_ && h->out_tty_);
    choose_colours(h->renderer_, std::getenv("TERM"), colorterm);

    h->clock_.start();
    h->update_size();
    h->publish_restore();
    if (!terminal_mode::take(in_fd, out_fd, &m.key_gate, error)) return nullptr;
    g_host = h.get();
    h->open_ = true;
    static bool registered = false;
    if (!registered) registered = std::atexit(at_exit) == 0;
    m.host = h.get();
    h->start_watcher();
    return h;
}

TerminalHost::~TerminalHost() {
    close();
    if (m_.host == this) m_.host = nullptr;
}

void TerminalHost::start_watcher() {
    wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_fd_ < 0) return;  // key tests then ask the host every time
    // Signals stay with the program's thread, where they end its waits.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    watcher_ = std::make_unique<std::thread>([this] { watch_input(); });
    watcher_pid_ = getpid();
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

namespace {
std::thread* volatile abandoned_watcher = nullptr;  // volatile: a store nothing reads stays
}  // namespace

void TerminalHost::stop_watcher() {
    pc::open_key_gate(m_.key_gate);  // with no watcher to open it, every key test comes here
    if (watcher_ && getpid() != watcher_pid_) {
        // A forked child (a death test) has no watcher to stop or join; the
        // parent's thread object stays where a leak check can still see it.
        abandoned_watcher = watcher_.release();
    } else if (watcher_) {
        stop_.store(true);
        kick_watcher();
        watcher_->join();
        watcher_.reset();
    }
    if (wake_fd_ >= 0) ::close(wake_fd_);
    wake_fd_ = -1;
}

// Opens the key gate when stdin has something and on every tick. Stops looking
// at stdin once it said so, until the program's thread has read it.
void TerminalHost::watch_input() {
    bool look = true;
    while (!stop_.load()) {
        pollfd fds[2] = {{wake_fd_, POLLIN, 0}, {look ? in_fd_ : -1, POLLIN, 0}};
        // Read after the kick that changed them is pending, so a change is never slept through.
        const bool stay = stay_.load(std::memory_order_relaxed);
        uint64_t wait_us = pacing::watcher_tick_us(stay);
        uint64_t at = look_at_.load(std::memory_order_relaxed);
        if (at != 0) {
            const uint64_t now = clock_.us();
            wait_us = std::min(wait_us, at > now ? at - now : 0);
        }
        const timespec ts{time_t(wait_us / 1'000'000), long(wait_us % 1'000'000) * 1000};
        const int r = ::ppoll(fds, 2, &ts, nullptr);
        if (stop_.load()) return;
        // Raised once for it: the program's thread sets the next.
        if (at != 0 && clock_.us() >= at) look_at_.compare_exchange_strong(at, 0, std::memory_order_relaxed);
        if (r > 0 && (fds[0].revents & POLLIN)) {
            uint64_t n;
            if (::read(wake_fd_, &n, sizeof n) < 0) {
            }
            look = true;
        }
        if (r > 0 && fds[1].revents != 0) {
            input_ready_.store(true, std::memory_order_relaxed);
            look = false;
        }
        pc::open_key_gate(m_.key_gate);
    }
}

std::string TerminalHost::restore_sequence() const {
    const std::string& n = renderer_.notice;
    const int notice_lines = n.empty() ? 0 : 1 + int(std::count(n.begin(), n.end(), '\n'));
    return terminal_mode::restore_sequence(m_, notice_lines, term_rows_, renderer_.top);
}

void TerminalHost::close() {
    if (!open_) return;
    stop_watcher();
    // What the program leaves stays on the terminal: exactly, blanks included.
    renderer_.exact = true;
    seen_video_.clear();  // so this frame is made even when nothing changed
    present();
    terminal_mode::give_back(restore_sequence());
    g_host = nullptr;
    open_ = false;
}

void TerminalHost::update_size() {
    winsize ws{};
    term_cols_ = term_rows_ = 0;
    if ((out_tty_ && ioctl(out_fd_, TIOCGWINSZ, &ws) == 0) ||
        (in_tty_ && ioctl(in_fd_, TIOCGWINSZ, &ws) == 0)) {
        term_cols_ = ws.ws_col;
        term_rows_ = ws.ws_row;
    }
}

void TerminalHost::write_out(const std::string& bytes) {
    terminal_mode::write_all(out_fd_, bytes.data(), bytes.size());
}

void TerminalHost::present() {
    const uint64_t now = clock_.us();
    clock_.note(pacing::Kind::Shown, now);
    if (terminal_mode::take_resized()) {
        update_size();
        invalidate(renderer_);
    }
    if (terminal_mode::take_repaint()) invalidate(renderer_);
    const int rows = visible_rows(m_);
    // Most frames of a waiting program change nothing: a plain compare of the
    // visible bytes settles that without the cell-by-cell diff.
    const size_t bytes = size_t(m_.columns) * size_t(rows) * 2;
    const Seen seen{m_.columns,      m_.rows,       m_.cursor_col, m_.cursor_row,
                    m_.cursor_start, m_.cursor_end, m_.font};
    if (renderer_.valid && seen == seen_ && seen_video_.size() == bytes &&
        std::memcmp(seen_video_.data(), m_.video.data(), bytes) == 0) {
        clock_.note(pacing::Kind::Unchanged, now);
        ring_due_bell();
        return;
    }
    out_buf_.clear();
    bool changed;
    const TermSize have{term_cols_, term_rows_};
    if (!screen_fits(have, m_.columns, rows)) {
        changed = render_notice(renderer_, too_small_notice(have, m_.columns, rows), out_buf_);
    } else {
        renderer_.term_cols = term_cols_;
        renderer_.term_rows = term_rows_;
        follow_with_viewport(seen.columns == seen_.columns && seen_video_.size() == bytes);
        changed = render_frame(renderer_, m_, out_buf_);
    }
    seen_ = seen;
    seen_video_.assign(m_.video.begin(), m_.video.begin() + std::ptrdiff_t(bytes));
    clock_.note(changed ? pacing::Kind::Drawn : pacing::Kind::Unchanged, now);
    if (bell_due_) out_buf_ += '\a';
    bell_due_ = false;
    if (!out_buf_.empty()) write_out(out_buf_);
    publish_restore();
}

// A terminal a row or two short shows the rows around the cursor and what
// just changed. Before the viewport moves, the rows that changed since the
// last frame are found against it (all of them when `same_mode` is false).
void TerminalHost::follow_with_viewport(bool same_mode) {
    const int rows = visible_rows(m_), shown = shown_rows(renderer_, m_);
    if (shown >= rows) {
        renderer_.top = 0;
        return;
    }
    const size_t row_bytes = size_t(m_.columns) * 2;
    int first = -1, last = -1;
    for (int row = 0; row < rows; ++row) {
        const size_t at = size_t(row) * row_bytes;
        if (same_mode && std::memcmp(seen_video_.data() + at, m_.video.data() + at, row_bytes) == 0) continue;
        if (first < 0) first = row;
        last = row;
    }
    const bool cursor =
        m_.cursor_start <= m_.cursor_end && m_.cursor_col < m_.columns && m_.cursor_row < rows;
    renderer_.top = viewport_top(renderer_.top, rows, shown, cursor ? m_.cursor_row : -1, first, last);
}

void TerminalHost::ring_due_bell() {
    if (bell_due_) write_out("\a");
    bell_due_ = false;
}

// What a signal handler writes to give the terminal back.
void TerminalHost::publish_restore() { terminal_mode::publish_restore(restore_sequence()); }

// Input is read only while the machine's key buffer has room for what it
// brings: the rest waits in the terminal and the kernel (a pipe's writer
// blocks), so memory stays flat however much arrives and no key is lost.
// Under the notice keys are dropped anyway, and Ctrl-C there must be seen.
bool TerminalHost::takes_input() const {
    return !renderer_.notice.empty() || (decoded_.empty() && m_.keys.room() > 0);
}

void TerminalHost::take_input(int timeout_ms) {
    if (!takes_input()) {
        // Nothing read: a pending Esc's quiet time is not over, its next
        // byte may be waiting unread; the watcher stays told.
        if (timeout_ms > 0) host_clock::nap_ms(timeout_ms);
        deliver(clock_.us(), false);
        return;
    }
    // The watcher said stdin has something: it looks again once this has read.
    const bool rearm = input_ready_.exchange(false, std::memory_order_relaxed);
    if (!in_eof_) {
        pollfd pfd{in_fd_, POLLIN, 0};
        int r = ::poll(&pfd, 1, timeout_ms);
        if (r > 0) {
            char buf[4096];
            ssize_t n = ::read(in_fd_, buf, sizeof buf);
            if (n > 0) {
                decode_keys(decoder_, std::string_view(buf, size_t(n)), clock_.us(), decoded_);
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                in_eof_ = true;
                clock_.note(pacing::Kind::InputEnded, clock_.us());
            }
        }
    } else if (timeout_ms > 0) {
        host_clock::nap_ms(timeout_ms);
    }
    if (rearm && !in_eof_) kick_watcher();
    deliver(clock_.us(), true);
}

void TerminalHost::deliver(uint64_t now, bool read) {
    if (read) decode_idle(decoder_, now, decoded_);
    if (read && in_eof_ && decoder_pending(decoder_)) decode_idle(decoder_, now + kEscQuietUs, decoded_);
    if (decoded_.empty()) return;
    // Keys go by what the terminal shows: a resize first shows its notice, or the screen again.
    if (terminal_mode::signalled()) present();
    if (!renderer_.notice.empty()) {
        // Typed without seeing the screen: no such key may act, then or later.
        const bool leave = std::any_of(decoded_.begin(), decoded_.end(),
                                       [](uint16_t w) { return (w & 0xFF) == kNoticeLeaveKey; });
        decoded_.clear();
        // The run ends as Ctrl-C in a shell would end it, whatever SIGINT's disposition.
        if (leave) {
            interrupted_ = true;
            // Nothing typed before acts now, and the next key test comes here.
            m_.keys.clear();
            pc::open_key_gate(m_.key_gate);
            cli::run_end::stop(cli::exit_code::kInterrupted);  // the next key test that comes here ends it
        }
        return;
    }
    // What one read brought beyond the buffer's room waits here, in order.
    const size_t n = std::min(decoded_.size(), m_.keys.room());
    for (size_t i = 0; i < n; ++i)
        pc::push_key(m_, static_cast<uint8_t>(decoded_[i] & 0xFF), static_cast<uint8_t>(decoded_[i] >> 8));
    decoded_.erase(decoded_.begin(), decoded_.begin() + std::ptrdiff_t(n));
    if (n > 0) clock_.note(pacing::Kind::Key, now);
}

void TerminalHost::service(uint64_t now) {
    const bool watched = watcher_ != nullptr;
    if (!decoded_.empty() ||
        (watched ? input_ready_.load(std::memory_order_relaxed) || decoder_pending(decoder_)
                 : now >= next_input_us_)) {
        take_input(0);
        next_input_us_ = now + kInputEveryUs;
    }
    clock_.note_stores(m_, now);
    if (terminal_mode::signalled()) present();
}

bool TerminalHost::pace(pacing::Kind kind, uint64_t now) {
    const pacing::Step step = clock_.step(kind, now);
    if (step.show) present();
    if (step.give_up && m_.keys.empty()) {
        gave_up_ = true;
        return false;
    }
    if (step.nap_us == 0) return step.stay;
    int ms = host_clock::ms_for(step.nap_us);
    if (decoder_pending(decoder_)) ms = 1;  // a lone Esc is due soon
    take_input(ms);
    next_input_us_ = clock_.us() + kInputEveryUs;  // just looked
    return true;
}

bool TerminalHost::poll() {
    // Shut first: whatever opens it from here on is seen by the next test.
    if (watcher_) pc::shut_key_gate(m_, pc::KeyGate::kTillOpened);
    clock_.day_reads.same = 0;
    const uint64_t now = clock_.us();
    service(now);
    if (interrupted_) return give_up();
    if (!m_.keys.empty()) {
        set_stay(false);  // it answers the key now: frames come on the watcher's tick and looks
        look_at(pacing::look_at_us(clock_.pace));
        // Input held back for room: the first key test that finds the
        // buffer empty comes here for it.
        if (!takes_input()) pc::open_key_gate(m_.key_gate);
        return true;
    }
    const bool stay = pace(pacing::Kind::KeyTest, now);
    if (gave_up_ || interrupted_) return give_up();
    // While idle, or while a lone Esc waits for its quiet time, every key
    // test comes here; otherwise only when the watcher opens the gate.
    set_stay(m_.keys.empty() && (stay || decoder_pending(decoder_)));
    if (stay_.load(std::memory_order_relaxed)) pc::open_key_gate(m_.key_gate);
    else look_at(pacing::look_at_us(clock_.pace));
    return true;
}

void TerminalHost::look_at(uint64_t t) {
    if (!watcher_) return;  // every key test comes here anyway
    const uint64_t was = look_at_.exchange(t, std::memory_order_relaxed);
    if (t == 0 || t == was) return;
    if (t <= clock_.us()) {
        look_at_.store(0, std::memory_order_relaxed);
        pc::open_key_gate(m_.key_gate);
    } else if (was == 0 || t < was) {
        kick_watcher();  // it may sleep past it
    }
}

// Standard input ended and the program waits for a key that can never come:
// the terminal goes back now, before the program says so and ends.
bool TerminalHost::give_up() {
    close();
    return false;
}

// Changed by this thread only, before the kick that makes the watcher read it.
void TerminalHost::set_stay(bool on) {
    if (on == stay_.load(std::memory_order_relaxed)) return;
    stay_.store(on, std::memory_order_relaxed);
    if (!on) kick_watcher();  // back to its short tick at once
}

void TerminalHost::kick_watcher() {
    const uint64_t one = 1;
    if (wake_fd_ >= 0 && ::write(wake_fd_, &one, sizeof one) < 0) {
    }
}

bool TerminalHost::wait_key() {
    clock_.day_reads.same = 0;
    present();
    set_stay(true);  // it blocks on the input itself
    while (m_.keys.empty()) {
        if (in_eof_ || interrupted_) return give_up();
        int timeout = -1;
        if (decoder_pending(decoder_)) {
            uint64_t now = clock_.us();
            uint64_t due = decoder_.last_byte_us + kEscQuietUs;
            timeout = due > now ? host_clock::ms_for(due - now) : 0;
        }
        take_input(timeout);  // a signal ends the wait early
        if (terminal_mode::signalled()) present();
    }
    next_input_us_ = 0;
    set_stay(false);
    return true;
}

uint64_t TerminalHost::now_us() {
    const uint64_t now = clock_.us();
    service(now);
    pace(pacing::Kind::ClockRead, now);
    return clock_.us();
}

void TerminalHost::sleep_until_us(uint64_t t) {
    clock_.day_reads.same = 0;
    uint64_t now = clock_.us();
    service(now);
    clock_.note(pacing::Kind::Sleep, now);
    // A long sleep shows everything first; short ones leave it to the next due frame.
    if (t > now + kFrameUs || now >= clock_.pace.next_frame_us) present();
    // Nothing to tick for while it sleeps: the first key test after it comes here instead.
    const bool long_sleep = t >= now + pacing::kTickUs;
    if (long_sleep) set_stay(true);
    while (!clock_.sleep_until_us(t)) {
        if (terminal_mode::signalled()) present();
    }
    if (long_sleep) pc::open_key_gate(m_.key_gate);
    // It paced itself till now: what it stores next is no sign of idling.
    clock_.note(pacing::Kind::Sleep, clock_.us());
    service(clock_.us());
}

pc::LocalTime TerminalHost::local_time() {
    const uint64_t now = clock_.us();
    service(now);
    if (now >= clock_.pace.next_frame_us) present();
    return clock_.local_time();
}

// Rung with the next frame, once however often the program rang since.
void TerminalHost::bell() { bell_due_ = true; }

}  // namespace host
