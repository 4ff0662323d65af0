// A GIF as a player shows it, for the tests of what writes them.
#pragma once

#include <gif_lib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The GIF played: every frame composed onto the canvas, as RGB.
struct Played {
    int width = 0, height = 0;
    bool loops = false;  // the application extension players read as "loop for ever"
    std::vector<std::vector<uint32_t>> canvases;
    std::vector<int> delays;
    std::vector<GifImageDesc> rects;
    int total_cs() const {
        int t = 0;
        for (int d : delays) t += d;
        return t;
    }
};

inline Played play(const std::string& path) {
    Played p;
    int error = 0;
    GifFileType* g = DGifOpenFileName(path.c_str(), &error);
    if (!g) return p;
    if (DGifSlurp(g) != GIF_OK || !g->SColorMap) {
        DGifCloseFile(g, &error);
        return p;
    }
    p.width = g->SWidth, p.height = g->SHeight;
    // Before the first image, so giflib files it with that image's blocks.
    const int blocks = g->ImageCount > 0 ? g->SavedImages[0].ExtensionBlockCount : 0;
    for (int i = 0; i + 1 < blocks; ++i) {
        const ExtensionBlock& id = g->SavedImages[0].ExtensionBlocks[i];
        const ExtensionBlock& data = g->SavedImages[0].ExtensionBlocks[i + 1];
        p.loops = p.loops || (id.Function == APPLICATION_EXT_FUNC_CODE && id.ByteCount == 11 &&
                              std::memcmp(id.Bytes, "NETSCAPE2.0", 11) == 0 && data.ByteCount == 3 &&
                              data.Bytes[0] == 1 && data.Bytes[1] == 0 && data.Bytes[2] == 0);
    }
    std::vector<uint32_t> canvas(size_t(p.width) * p.height, 0);
    for (int i = 0; i < g->ImageCount; ++i) {
        const SavedImage& s = g->SavedImages[i];
        GraphicsControlBlock gcb{};
        DGifSavedExtensionToGCB(g, i, &gcb);
        const GifImageDesc& d = s.ImageDesc;
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                const GifColorType c = g->SColorMap->Colors[s.RasterBits[size_t(y) * d.Width + x]];
                canvas[size_t(d.Top + y) * p.width + d.Left + x] =
                    uint32_t(c.Red) << 16 | c.Green << 8 | c.Blue;
            }
        p.canvases.push_back(canvas);
        p.delays.push_back(gcb.DelayTime);
        p.rects.push_back(d);
    }
    DGifCloseFile(g, &error);
    return p;
}
