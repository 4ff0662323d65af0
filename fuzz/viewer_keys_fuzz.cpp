// The viewer's key loop from its start on a headless host, over a directory
// of more art files than the list holds: the keys it acts on, raw key words,
// mask entry, both info screens, viewing, pauses, and a mouse driver whose
// pointer and buttons come from the input. Byte 0: bit 0 a mouse is there,
// bits 4-6 the lock keys at the start; then records (see script_input).
// Checked wherever the run ends: the list, the highlight, the speed and the
// mask stay in their bounds and the list is sorted, matches the mask's name
// part and was found in its directory part; an exit gives the lock keys back
// as they were and leaves no file open, a fatal stop says why.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "artshow/viewer.h"
#include "fuzz/fuzz_support.h"
#include "host/headless_host.h"
#include "pc/dos_dir.h"
#include "pc/mouse.h"

namespace {

namespace vw = artshow::viewer;
namespace files = artshow::files;
using fuzz::check;

// Art to view: colours, moves, a saved position, a pause, Ctrl-Z with more after it.
constexpr auto kArt = std::to_array<std::string_view>({
    "\x1b[2J\x1b[1;33mART\x1b[0m\r\n\x1b[5;10H\x1b[44m box \x1b[s\x1b[1A\x1b[K\x1b[u\x1b[7mX\x1b[m\r\n",
    "\xDB\xDB\xB2\xB1\xB0 \x1b[31;1mred\x1b[0m\x1a\x1b[2Jafter the end",
    "\x1b[0;36m\xC9\xCD\xCD\xBB\r\n\xBA\x1b[5m!!\x1b[0;36m\xBA\r\n\xC8\xCD\xCD\xBC\x1b[80C\x1b[25B*",
    "",
});
static_assert(kArt.size() == 4);

// 52 names the default mask finds, so the list is full and scrolls; others it
// does not, for other masks.
void make_art_dir() {
    constexpr auto kPrefixes = std::to_array<std::string_view>({"DR-", "NB-", "QX-", "XY-", "ZZ-", "ab-"});
    static_assert(kPrefixes.size() == 6);
    for (int i = 0; i < 52; ++i) {
        std::string name(kPrefixes[size_t(i) % kPrefixes.size()]);
        name += std::to_string(i) + (i % 3 ? ".VOR" : ".vor");
        fuzz::write_file(name, kArt[size_t(i) % kArt.size()]);
    }
    // Host files named like devices: the viewer draws them as the files they are.
    for (std::string_view n :
         {"THANKS.ANS", "logo.asc", "READ ME.TXT", "long art name.vor", ".hidden.vor", "con.vor", "NUL.VOR"})
        fuzz::write_file(std::string(n), kArt[0]);
    fuzz::fs::create_directory("SUB.VOR");
    fuzz::write_file("SUB.VOR/INNER.VOR", kArt[1]);
}

struct Pointer {
    uint16_t buttons;
    int column, row;
    int presses;
};

// A driver whose pointer follows a script; once that is used up the pointer
// rests in the middle with nothing pressed.
struct ScriptedMouse : pc::mouse::Driver {
    std::deque<Pointer> script;
    Pointer now{0, 40, 13, 0};
    void int33(pc::mouse::Regs& r) override {
        switch (r.ax) {
        case 0:
            r.ax = 0xFFFF;
            r.bx = 2;
            break;
        case 3:
            now = Pointer{0, 40, 13, 0};
            if (!script.empty()) {
                now = script.front();
                script.pop_front();
            }
            r.bx = now.buttons;
            r.cx = uint16_t((now.column - 1) * 8);
            r.dx = uint16_t((now.row - 1) * 8);
            break;
        case 5:
            r.bx = now.presses > 0 ? 1 : 0;
            if (now.presses > 0) --now.presses;
            break;
        default: break;
        }
    }
};

struct Key {
    uint8_t ch, scan;
};
// The keys the main screen, the mask entry and the info screens act on, and some they do not.
constexpr auto kKeys = std::to_array<Key>({
    {' ', 0x39}, {0, 0x4B},   {0, 0x4D},   {13, 0x1C},   {0, 0x3B},   {0, 0x3C},   {0, 0x48},    {0, 0x50},
    {0, 0x49},   {0, 0x51},   {27, 0x01},  {3, 0x2E},    {0, 0x2D},   {8, 0x0E},   {9, 0x0F},    {0, 0x0F},
    {'*', 0x09}, {'.', 0x34}, {'?', 0x35}, {'v', 0x2F},  {'O', 0x18}, {'r', 0x13}, {'\\', 0x2B}, {'a', 0x1E},
    {0, 0x47},   {0, 0x4F},   {0, 0x53},   {0xE0, 0x48}, {0, 0x85},   {0, 0x8C},
});
static_assert(kKeys.size() == 30);

// Records: below C0h a key of the table; C0h-DFh a raw key word (the next two
// bytes); E0h-EFh a pointer state (next two bytes: buttons and presses, then a
// move of the pointer); F0h and up a pause of (low nibble x 20) ms.
void script_input(const uint8_t* data, size_t size, host::HeadlessHost& host, ScriptedMouse& mouse) {
    size_t at = 0;
    const auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    while (at < size) {
        const uint8_t op = next();
        if (op < 0xC0) {
            const Key k = kKeys[op % kKeys.size()];
            host.key(k.ch, k.scan);
        } else if (op < 0xE0) {
            const uint8_t ch = next();
            host.key(ch, next());
        } else if (op < 0xF0) {
            const uint8_t b = next(), move = next();
            mouse.script.push_back(
                {uint16_t(b & 3), 40 + (int8_t(move << 4) >> 4), 13 + (int8_t(move) >> 4), (b >> 2) & 3});
        } else {
            host.pause_ms((op & 0x0F) * 20u);
        }
    }
}

// The name a filled slot holds: the characters before its 0.
std::string_view slot_name(const std::string& slot) {
    return std::string_view(slot).substr(0, slot.find('\0'));
}

void check_state(const vw::App& a) {
    check(a.s.mask.size() <= vw::kMaskWidth);
    check(a.s.speed <= 4 && a.s.speed_label == vw::speed_label(a.s.speed) && a.s.speed_label.size() == 8);
    const files::FileList& fl = a.list;
    check(fl.count <= files::kMaxEntries);
    if (fl.count == 0) return;
    check(fl.index >= 1 && fl.index <= fl.count);
    check(fl.window_row >= 1 && fl.window_row <= files::kWindowRows && fl.window_row <= fl.index);
    const std::string_view mask = std::string_view(a.s.mask).substr(0, a.s.mask.find('\0'));
    const std::string_view dir = pc::dos::dir_part(mask);
    check(fl.dir == dir);
    for (int i = 1; i <= fl.count; ++i) {
        const std::string& n = fl.names[size_t(i)];
        check(n.size() == files::kNameWidth);
        if (i > 1) check(fl.names[size_t(i - 1)] <= n);
        check(pc::dos::wildcard_match(mask.substr(dir.size()), slot_name(n)));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::fs::path& dir = []() -> const fuzz::fs::path& {
        const fuzz::fs::path& d = fuzz::work_in_private_dir("viewer_keys_fuzz");
        make_art_dir();
        return d;
    }();
    fuzz::check_in(dir);
    if (size < 1) return 0;

    pc::Machine m;
    host::HeadlessHost host(m);
    host.poll_cost_us = 100;
    host.exhaust_after_us = 300'000;  // past the mouse button's repeat time
    const uint8_t locks = data[0] & 0x70;
    m.bda[pc::kBdaKeyboardFlags] = locks;
    ScriptedMouse mouse;
    if (data[0] & 1) pc::mouse::install(m, mouse);
    script_input(data + 1, size - 1, host, mouse);

    vw::App a;
    std::string report;
    const fuzz::Descriptors fds;
    try {
        const int code = vw::run(a, m, report);
        if (code == 0) {
            check(report.empty());
            check((m.bda[pc::kBdaKeyboardFlags] & 0x70) == locks);
            fds.check_closed();
        } else {
            check(report.starts_with("Runtime error "));
            fds.close_abandoned();  // the program exits after the report
        }
    } catch (const pc::InputEnded&) {
        // Waiting for a key the input does not hold.
        fds.close_abandoned();
    }
    check_state(a);
    check(m.cursor_col < m.columns && m.cursor_row < m.rows);
    return 0;
}
