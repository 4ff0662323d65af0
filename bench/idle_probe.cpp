// A tiny program on the emulated PC for the terminal host's end-to-end tests
// and a stand-in for the idle benchmark: it shows a coloured screen, lists the
// key words it gets, and busy-polls the keyboard the way the menus do.
//   idle_probe         poll the keyboard in a tight loop
//   idle_probe read    block in the BIOS read instead
//   idle_probe delay   busy-read the time of day between keys, as a delay does
//   idle_probe draw    first draw 2 million cells at full speed with a key test
//                      after each, as a renderer does, and show how long it took
// Keys: q ends (code 0), e ends with code 3, anything else is listed.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/terminal/terminal_host.h"
#include "pc/bios_video.h"
#include "pc/machine.h"

namespace {

void put_text(pc::Machine& m, int col, int row, const char* s, uint8_t attr) {
    for (; *s && col <= m.columns; ++s, ++col) {
        size_t at = 2u * ((row - 1u) * m.columns + (col - 1u));
        m.video[at] = static_cast<uint8_t>(*s);
        m.video[at + 1] = attr;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string how = argc > 1 ? argv[1] : "poll";
    pc::Machine m;
    std::string error;
    auto host = host::TerminalHost::open(m, error);
    if (!host) {
        std::fprintf(stderr, "idle_probe: %s\n", error.c_str());
        return 1;
    }
    pc::bios::set_mode(m, 0x03);
    put_text(m, 1, 1, "PROBE READY", 0x1E);
    put_text(m, 1, 2, "blink", 0x8C);
    const char controls[] = {0x1B, '[', '2', 'J', 0x07, 0x0D, 0x0A, 0x1B, ']', '0', ';', 0};
    put_text(m, 20, 2, controls, 0x07);  // must show as glyphs, never act
    put_text(m, 80, 25, "X", 0x70);      // the last cell must not scroll the screen
    m.cursor_row = 3;

    if (how == "draw") {
        const long cells = 2'000'000;
        const auto t0 = std::chrono::steady_clock::now();
        for (long i = 0; i < cells; ++i) {
            size_t at = 2u * (4 * 80 + size_t(i % (20 * 80)));
            m.video[at] = static_cast<uint8_t>('A' + i % 26);
            m.video[at + 1] = static_cast<uint8_t>(i % 127 + 1);
            if (pc::key_waiting(m)) break;
        }
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        char line[80];
        std::snprintf(line, sizeof line, "drawn %ld cells in %.0f ms, %.0f ns each", cells, s * 1e3,
                      s * 1e9 / double(cells));
        put_text(m, 1, 4, line, 0x07);
    }

    std::string keys = "keys:";
    int code = 0;
    for (;;) {
        if (how == "read") {
            while (m.keys.empty()) m.host->wait_key();
        } else if (how == "delay") {
            // 0.2 s busy wait on the time of day, then a look at the keyboard
            pc::LocalTime t0 = pc::local_time(m);
            int start = t0.second * 100 + t0.hundredths;
            for (;;) {
                pc::LocalTime t = pc::local_time(m);
                int now = t.second * 100 + t.hundredths;
                if ((now - start + 6000) % 6000 >= 20) break;
            }
            if (!pc::key_waiting(m)) continue;
        } else {
            while (!pc::key_waiting(m)) {
            }
        }
        uint16_t k = pc::read_key(m);
        if ((k & 0xFF) == 'q') break;
        if ((k & 0xFF) == 'e') {
            code = 3;
            break;
        }
        char hex[8];
        std::snprintf(hex, sizeof hex, " %04X", k);
        keys += hex;
        if (keys.size() > 75) keys = "keys:" + std::string(hex);
        put_text(m, 1, 3, (keys + std::string(80 - keys.size(), ' ')).c_str(), 0x07);
    }
    host->close();
    return code;
}
