// Terminal host input and output under arbitrary bytes. The first byte picks:
//  even: bytes as they come from a terminal, cut into reads at FFh markers
//        (the byte after a marker is the quiet time before the next read, ms);
//  odd:  bytes as video memory and a font table, rendered into two frames.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/terminal/frame_renderer.h"
#include "host/terminal/key_decoder.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

void decode(const uint8_t* data, size_t size) {
    host::KeyDecoder d;
    std::vector<uint16_t> keys;
    uint64_t now = 0;
    std::string chunk;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0xFF && i + 1 < size) {
            host::decode_keys(d, chunk, now, keys);
            chunk.clear();
            now += uint64_t(data[++i]) * 1000;
            host::decode_idle(d, now, keys);
            check(d.pending.size() < 64);  // nothing piles up unresolved
        } else {
            chunk += char(data[i]);
        }
    }
    host::decode_keys(d, chunk, now, keys);
    host::decode_idle(d, now + host::kEscQuietUs, keys);
    check(!host::decoder_pending(d));  // quiet always settles everything
    for (uint16_t k : keys) check(k != 0);
}

// Everything written must be our own: CSI sequences of the forms we make
// (SGR, moves, erases, modes, scrolls), the cursor saved and restored
// (ESC 7, ESC 8), carriage return with or without a line feed, and UTF-8
// text; never another control byte.
void check_output(const std::string& out) {
    for (size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (c == 0x1B && i + 1 < out.size() && (out[i + 1] == '7' || out[i + 1] == '8')) {
            ++i;
        } else if (c == 0x1B) {
            check(i + 1 < out.size() && out[i + 1] == '[');
            size_t j = i + 2;
            while (j < out.size() && (std::strchr("0123456789;?", out[j]) != nullptr)) ++j;
            check(j < out.size() && std::strchr("mHJKXhlABCDST", out[j]) != nullptr);
            i = j;
        } else if (c == '\r') {
            if (i + 1 < out.size() && out[i + 1] == '\n') ++i;
        } else {
            check(c >= 0x20 && c != 0x7F);
        }
    }
}

void render(const uint8_t* data, size_t size) {
    static pc::Font font;
    pc::Machine m;
    size_t at = 0;
    const auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    m.columns = static_cast<uint8_t>(next() | 1);
    m.rows = next();
    m.cursor_col = next();
    m.cursor_row = next();
    m.cursor_start = next();
    m.cursor_end = next();
    bool use_font = next() & 1;
    for (auto& u : font.unicode) {
        u = char32_t(next()) << 16 | char32_t(next()) << 8 | next();
    }
    m.font = use_font ? &font : nullptr;
    for (size_t i = 0; at < size && i < m.video.size(); ++i) m.video[i] = next();
    host::FrameRenderer r;
    r.truecolor = m.rows & 1;
    std::string out;
    host::render_frame(r, m, out);
    m.video[0] ^= 0x55;
    m.video[m.video.size() / 2] ^= 0x11;
    host::render_frame(r, m, out);
    check_output(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    if (data[0] & 1) render(data + 1, size - 1);
    else decode(data + 1, size - 1);
    return 0;
}
