// Feeds arbitrary bytes to the ANSI renderer, in any mode and with a key
// pressed somewhere in the drawing. Byte 0 picks the mode, bytes 1 and 2 the
// key and when it comes; the rest is the file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "artshow/ansi_renderer.h"
#include "host/headless_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const uint8_t mode = data[0] % 7, when = data[1], which = data[2];
    data += 3;
    size -= 3;

    int fd = memfd_create("art", MFD_CLOEXEC);
    if (fd < 0) return 0;
    size_t done = 0;
    while (done < size) {
        ssize_t n = write(fd, data + done, size - done);
        if (n <= 0) break;
        done += size_t(n);
    }
    lseek(fd, 0, SEEK_SET);

    pc::Machine m;
    host::HeadlessHost host(m);
    host.poll_cost_us = 0;
    host.exhaust_after_us = 1'000'000;
    if (when != 0) {
        static constexpr uint16_t kKeys[] = {'P', 'p', 27, 0x5000, 'x', 0x4800};
        const uint16_t k = kKeys[which % 6];
        host.after_polls(when);
        host.key(uint8_t(k & 0xFF), uint8_t(k >> 8));
        if (which & 0x80) host.key(27);  // ends a pause
    }
    host.pause_ms(1);
    host.key(' ');
    artshow::runtime::TextConsole con;
    artshow::runtime::init(con, m);
    con.attr = 0;
    artshow::video::Video v;
    artshow::video::init(v, m, con);
    try {
        artshow::ansi::render_fd(v, fd, mode, 0);
    } catch (const pc::InputEnded&) {
        // A pause whose key never comes: the drawing simply stops there.
    }
    close(fd);
    return 0;
}
