// The drawing loop against the plainest telling of it: a byte at a time, a key
// test for every byte read outside a sequence. On real art and on random bytes,
// with keys arriving at chosen key tests, both must leave the same video
// memory, position, attribute, key tests made and virtual time.
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "artshow/ansi_renderer.h"
#include "host/headless_host.h"
#include "tests/support/corpus_dir.h"

namespace {

using namespace artshow;

// What the drawing leaves when the prompt's first 30 ms step begins.
struct Outcome {
    // The whole buffer is kept, so a stray write outside the visible part of the screen shows up
    // as a difference too.
    std::array<uint8_t, pc::Machine::kVideoBytes> video{};
    uint64_t polls = 0, clock_us = 0;
    // Keys still queued when the drawing ends; a key that one side consumed and the other left
    // shows up here.
    std::vector<uint16_t> keys;
    bool stuck = false;  // a pause waited for a key the script lacks
};

// The other fields keep their defaults, since expect_same compares nothing more once both sides
// are stuck.
Outcome stuck() {
    Outcome o;
    o.stuck = true;
    return o;
}

struct Host : host::HeadlessHost {
    explicit Host(pc::Machine& m) : HeadlessHost(m), m(m) {}
    pc::Machine& m;
    std::optional<Outcome> at_prompt;
    uint64_t last_wait_until = 0;
    // The drawing's waits run a few ms ahead of the last; the prompt's 30.
    void sleep_until_us(uint64_t t) override {
        // Deadlines are absolute: from 100'000 to 101'000 is a drawing's wait, from 100'000 to
        // 130'000 the prompt's first step. The snapshot comes before the base class sleeps, so the
        // clock excludes that step, and at_prompt is set once, so later steps cannot overwrite it.
        if (!at_prompt && t >= last_wait_until + 20'000) at_prompt = snapshot();
        last_wait_until = t;
        HeadlessHost::sleep_until_us(t);
    }
    Outcome snapshot() {
        Outcome o;
        o.clock_us = clock_us;
        o.polls = polls;
        o.video = m.video;
        o.keys.assign(m.keys.begin(), m.keys.end());
        return o;
    }
};

struct Case {
    std::string bytes;
    uint8_t mode = 0, speed = 0;
    uint64_t poll_cost_us = 0;
    std::vector<std::pair<uint32_t, uint16_t>> keys;  // after that many key tests, this key word
};

// A fresh machine with the case's keys already scripted. Both sides build theirs here, so they
// start from the same state. m must stay declared before host, which is constructed with a
// reference to it.
struct Machine {
    pc::Machine m;
    Host host{m};
    runtime::TextConsole con;
    video::Video v;
    explicit Machine(const Case& c) {
        host.poll_cost_us = c.poll_cost_us;
        for (auto [polls, key] : c.keys) {
            host.after_polls(polls);
            // The low byte is the character and the high byte the scan code: 0x5000 becomes
            // character 0, scan 0x50.
            host.key(uint8_t(key & 0xFF), uint8_t(key >> 8));
        }
        host.pause_ms(1);  // the prompt's key: due only once the prompt waits
        host.key(' ');
        runtime::init(con, m);
        con.attr = 0;
        video::init(v, m, con);
    }
};

// Keeps the low byte only: "300" gives 44. The caller stores at most six digits, all decimal, so
// stoul can neither throw nor overflow.
uint8_t parameter(const std::string& digits) { return digits.empty() ? 0 : uint8_t(std::stoul(digits)); }

// Set-up, the loop, the blank after the drawing and the prompt's first writing.
void reference_drawing(video::Video& v, const std::string& bytes, uint8_t mode, uint8_t speed) {
    video::set_mode(v, mode);
    runtime::TextConsole& con = *v.con;
    runtime::clear_window(con);
    uint8_t attr = 0x0C, col = 1, row = uint8_t(v.row_limit - 1), saved_col = 1, saved_row = 1;
    bool stop = false;
    uint8_t remembered = 0;
    size_t at = 0;
    while (at < bytes.size() && bytes[at] != '\x1a' && !stop) {
        const auto b = uint8_t(bytes[at++]);
        if (remembered == 27) stop = true;
        if (remembered == 'P') runtime::read_char(con);
        remembered = 0;
        if (runtime::key_pressed(con)) remembered = uint8_t(std::toupper(runtime::read_char(con)));
        if (b == 13) {
            col = 1;
        } else if (b == 10) {
            ++row;
        } else if (b != 27) {
            video::write_cell(v, col, row, b, video::Attr{attr});
            runtime::delay(con, speed);
        } else if (++at < bytes.size()) {  // the byte after ESC is dropped
            std::string params[3];
            unsigned index = 1;
            while (at < bytes.size() && !std::isalpha(uint8_t(bytes[at]))) {
                const char c = bytes[at++];
                if (std::isdigit(uint8_t(c)) && index >= 1 && index <= 3 && params[index - 1].size() < 6)
                    params[index - 1] += c;
                if (c == ';') index = (index + 1) & 0xFF;
            }
            if (at == bytes.size()) break;  // ended inside the sequence: nothing
            const char final = bytes[at++];
            const bool has1 = !params[0].empty();
            const uint8_t p1 = parameter(params[0]), p2 = parameter(params[1]);
            if (final == 'A') row = uint8_t(row - (has1 ? p1 : 1));
            if (final == 'B') row = uint8_t(row + (has1 ? p1 : 1));
            if (final == 'D') col = uint8_t(col - (has1 ? p1 : 1));
            if (final == 'C' && !has1) ++col;
            if (final == 'C' && has1) {
                col = uint8_t(col + p1);
                if (col > v.m->columns) col = uint8_t(col - v.m->columns), ++row;
            }
            if (final == 'H' || final == 'f') {
                row = has1 ? p1 : 1;
                col = params[1].empty() ? 1 : p2;
            }
            if (final == 'J') {
                runtime::clear_window(con);
                row = col = 1;
            }
            if (final == 'j')
                pc::scroll_up(*v.m, v.row_limit, 0, 0, 0, uint8_t(v.row_limit - 1),
                              uint8_t(v.m->columns - 1));
            for (unsigned x = col; final == 'K' && x <= v.m->columns; ++x) pc::put_cell(*v.m, x, row, ' ', 0);
            for (unsigned i = 0; final == 'm' && i < index && i < 3; ++i) {
                if (params[i].empty()) continue;
                const uint8_t n = parameter(params[i]);
                if (n == 0) attr = 0x07;
                if (n == 1) attr |= 0x08;
                static constexpr uint8_t kPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
                if (n >= 30 && n <= 37) attr = uint8_t((attr & 0xF8) | kPc[n - 30]);
                if (n >= 40 && n <= 47) attr = uint8_t((attr & 0x8F) | kPc[n - 40] << 4);
            }
            if (final == 's') saved_col = col, saved_row = row;
            if (final == 'u') col = saved_col, row = saved_row;
        }
    }
    ++row;
    video::write_cell(v, col, row, ' ', video::Attr{0});
    col = 28;
    row = uint8_t(v.row_limit - 1);
    for (char ch : std::string_view("Press Any Key To Continue"))
        video::write_cell(v, col, row, uint8_t(ch), video::Attr{attr});
}

Outcome reference(const Case& c) {
    Machine x(c);
    try {
        reference_drawing(x.v, c.bytes, c.mode, c.speed);
    } catch (const pc::InputEnded&) {
        return stuck();
    }
    return x.host.snapshot();
}

Outcome drawn(const Case& c) {
    Machine x(c);
    int fd = memfd_create("art", MFD_CLOEXEC);
    if (fd < 0 || ::write(fd, c.bytes.data(), c.bytes.size()) != ssize_t(c.bytes.size())) {
        ADD_FAILURE() << "memfd";
        return {};
    }
    ::lseek(fd, 0, SEEK_SET);
    // InputEnded may come from a pause or from the prompt, so the exception alone decides nothing;
    // at_prompt below tells whether the drawing finished.
    try {
        ansi::render_fd(x.v, fd, c.mode, c.speed);
    } catch (const pc::InputEnded&) {
    }
    ::close(fd);
    if (!x.host.at_prompt) return stuck();
    return *x.host.at_prompt;
}

void expect_same(const Case& c, const std::string& what) {
    const Outcome want = reference(c), got = drawn(c);
    ASSERT_EQ(got.stuck, want.stuck) << what;
    if (want.stuck) return;
    // Reports the first differing byte rather than two whole buffers. Even bytes are characters
    // and odd ones attributes: 161 is the attribute of the 81st cell.
    size_t first = 0;
    while (first < want.video.size() && want.video[first] == got.video[first]) ++first;
    EXPECT_EQ(first, want.video.size()) << what << ": video memory differs first at byte " << first;
    EXPECT_EQ(got.polls, want.polls) << what;
    EXPECT_EQ(got.clock_us, want.clock_us) << what;
    EXPECT_EQ(got.keys, want.keys) << what;
}

// Keys the user may press while a file draws: P, p, Esc, Down (its scan code
// reads as P), Up, any other.
constexpr std::array<uint16_t, 6> kKeys = {'P', 'p', 27, 0x5000, 0x4800, 'x'};

TEST(DrawingReference, RandomBytesKeysAndModes) {
    // A fixed seed, so a failing round comes up again on the next run.
    std::mt19937 rnd(20240607);
    auto pick = [&](uint32_t n) { return uint32_t(rnd() % n); };
    static constexpr std::string_view kFinals = "ABCDHfJjKmsuxz";
    for (int round = 0; round < 1500; ++round) {
        Case c;
        // Long enough now and then to cross the read buffer's edge.
        const size_t len = round % 100 == 0 ? 200'000 + pick(1000) : pick(3000);
        while (c.bytes.size() < len) {
            switch (pick(12)) {
            case 0: c.bytes += "\r\n"; break;
            case 1: c.bytes += char(10 + 3 * pick(2)); break;
            // Setting 0x20 keeps control bytes out, or an early 0x1A would end most files at once.
            // About one time in 300 the byte goes in raw.
            case 2: c.bytes += char(pick(256) | (pick(300) == 0 ? 0 : 0x20)); break;
            case 3:
            case 4: {
                c.bytes += "\x1b[";
                // Up to three numbers run together with no separator, which takes some parameters
                // past the six-digit limit.
                for (uint32_t n = pick(4); n > 0; --n)
                    c.bytes += std::to_string(pick(3) ? pick(50) : pick(100000000));
                if (pick(2)) c.bytes += ";" + std::to_string(pick(90));
                if (pick(20) == 0) c.bytes += char(pick(64));
                c.bytes += kFinals[pick(kFinals.size())];
                break;
            }
            default:
                for (uint32_t n = 1 + pick(90); n > 0; --n) c.bytes += char(0x20 + pick(224));
            }
        }
        if (pick(40) == 0) c.bytes.resize(pick(uint32_t(c.bytes.size() + 1)));  // ends anywhere
        c.mode = uint8_t(pick(7));
        // Delays of a few ms stay well below the 20 ms by which Host recognises the prompt.
        c.speed = pick(8) == 0 ? uint8_t(1 + pick(4)) : 0;
        c.poll_cost_us = pick(3) == 0 ? 7 : 0;
        if (pick(3) != 0) {
            c.keys.push_back({pick(4000), kKeys[pick(kKeys.size())]});
            if (pick(2)) c.keys.push_back({pick(300), kKeys[pick(kKeys.size())]});
        }
        std::string keys;
        for (auto [n, k] : c.keys) keys += " " + std::to_string(n) + ":" + std::to_string(k);
        expect_same(c, "round " + std::to_string(round) + " mode " + std::to_string(c.mode) + " speed " +
                           std::to_string(c.speed) + " cost " + std::to_string(c.poll_cost_us) + " keys" +
                           keys);
        if (testing::Test::HasFailure()) return;
    }
}

TEST(DrawingReference, CorpusFilesAlone) {
    const test_support::CorpusDir corpus = test_support::find_corpus(VORN_SOURCE_DIR);
    if (corpus.path.empty()) GTEST_SKIP() << corpus.why_not;
    const std::filesystem::path& root = corpus.path;
    std::string joined;
    uint32_t n = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        std::ifstream f(e.path(), std::ios::binary);
        Case c;
        c.bytes.assign(std::istreambuf_iterator<char>(f), {});
        expect_same(c, e.path().string());
        c.mode = uint8_t(++n % 7);
        // The running number varies key and timing: file 1 gets 'p' at 37 and Esc at 1. Directory
        // order is unspecified, so a file's share may differ between hosts.
        c.keys = {{n * 37 % 3000, kKeys[n % kKeys.size()]}, {n % 50, 27}};
        expect_same(c, e.path().string() + " with keys");
        // Cut at the first 0x1A, or the joined drawing would end with the first file that has one.
        joined += c.bytes.substr(0, c.bytes.find('\x1a'));
    }
    Case all;
    all.bytes = joined;
    expect_same(all, "the corpus joined");
    all.mode = 2;
    all.keys = {{150'000, 'P'}, {10, 'q'}};
    expect_same(all, "the corpus joined, paused");
}

}  // namespace
