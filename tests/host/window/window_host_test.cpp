// The window host on SDL's offscreen driver: key events in, BIOS key words and
// flag bits out; the mouse driver's functions and who is offered the pointer;
// Print Screen's file names; where a growing window goes.
#include <gtest/gtest.h>

#include <SDL.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host/window/rasterizer.h"
#include "host/window/window_host.h"
#include "pc/bios_video.h"
#include "pc/mouse.h"
#include "tests/support/support.h"

namespace {

struct WindowHostTest : test_support::ScratchDir {
    pc::Machine m;
    std::unique_ptr<host::WindowHost> host;

    void SetUp() override {
        ScratchDir::SetUp();
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        reopen({.window = true, .scale = 1, .mouse = true, .shots = ""});
    }
    void reopen(const host::WindowOptions& o) {
        host.reset();
        m = pc::Machine{};
        std::string error;
        host = host::WindowHost::open(m, o, "test", error);
        ASSERT_TRUE(host) << error;
    }
    void TearDown() override {
        host.reset();
        ::unsetenv("SDL_VIDEODRIVER");
        ScratchDir::TearDown();
    }
    void key(SDL_Scancode sc, uint16_t mod = KMOD_NONE, bool down = true) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.scancode = sc;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
        // The host looks at events at most once a millisecond.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        host->poll();
    }
    uint16_t next_word() {
        if (m.keys.empty()) return 0xFFFF;
        const uint16_t w = m.keys.front();
        m.keys.pop_front();
        return w;
    }
};

TEST_F(WindowHostTest, KeysArriveAsBiosKeyWordsWithTheirScanCodes) {
    struct Case {
        SDL_Scancode sc;
        uint16_t mod;
        bool num_lock;
        uint16_t word;
    };
    for (const Case& c : std::to_array<Case>({
             {SDL_SCANCODE_A, KMOD_NONE, false, 0x1E61},
             {SDL_SCANCODE_A, KMOD_LSHIFT, false, 0x1E41},
             {SDL_SCANCODE_A, KMOD_LCTRL, false, 0x1E01},
             {SDL_SCANCODE_X, KMOD_LALT, false, 0x2D00},
             {SDL_SCANCODE_ESCAPE, KMOD_NONE, false, 0x011B},
             {SDL_SCANCODE_RETURN, KMOD_NONE, false, 0x1C0D},
             {SDL_SCANCODE_TAB, KMOD_RSHIFT, false, 0x0F00},
             {SDL_SCANCODE_F1, KMOD_LALT, false, 0x6800},
             {SDL_SCANCODE_F11, KMOD_NONE, false, 0x8500},
             {SDL_SCANCODE_F12, KMOD_RCTRL, false, 0x8A00},
             {SDL_SCANCODE_UP, KMOD_NONE, false, 0x4800},
             {SDL_SCANCODE_LEFT, KMOD_LCTRL, false, 0x7300},
             {SDL_SCANCODE_KP_8, KMOD_NONE, true, 0x4838},
             {SDL_SCANCODE_KP_8, KMOD_NONE, false, 0x4800},
             {SDL_SCANCODE_KP_8, KMOD_LSHIFT, true, 0x4800},
             {SDL_SCANCODE_KP_ENTER, KMOD_NONE, false, 0x1C0D},
             {SDL_SCANCODE_2, KMOD_LCTRL, false, 0x0300},
         })) {
        pc::keyboard_flags(m) = c.num_lock ? pc::kNumLockBit : 0;
        key(c.sc, c.mod);
        EXPECT_EQ(next_word(), c.word) << SDL_GetScancodeName(c.sc) << " mod " << c.mod;
        EXPECT_TRUE(m.keys.empty());
    }
}

// A program's busy key tests, most of them passed by the key-test gate: a key
// typed meanwhile still arrives, and the tests waived before it find nothing.
TEST_F(WindowHostTest, BusyKeyTestsThroughTheGateSeeAKeyTypedMeanwhile) {
    // A drawing: each test follows a store, so the program stays awake (a loop
    // of bare tests goes quiet and naps instead), in a slow build too. The
    // grant is seen at any test: the last one may have used it up.
    bool waived = false;
    for (int i = 0; i < 20'000; ++i) {
        pc::store_cell(m, 0, uint8_t('a' + i % 26), 0x07);
        ASSERT_FALSE(pc::key_waiting(m));
        waived = waived || pc::key_gate_count(m) > 0;
    }
    EXPECT_TRUE(waived) << "a busy program's tests are waived";
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_B;
    SDL_PushEvent(&e);
    bool arrived = false;
    for (int i = 0; i < 200'000 && !arrived; ++i) {
        arrived = pc::key_waiting(m);
        if (i % 1000 == 999) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    ASSERT_TRUE(arrived);
    EXPECT_EQ(next_word(), 0x3062);
}

TEST_F(WindowHostTest, LockKeysToggleTheirFlagBitsAndCapsLockShiftsLetters) {
    pc::keyboard_flags(m) = 0;
    key(SDL_SCANCODE_CAPSLOCK);
    key(SDL_SCANCODE_SCROLLLOCK);
    EXPECT_EQ(pc::keyboard_flags(m) & 0x70, pc::kCapsLockBit | pc::kScrollLockBit);
    EXPECT_TRUE(m.keys.empty()) << "lock keys give no key word";
    key(SDL_SCANCODE_A);
    EXPECT_EQ(next_word(), 0x1E41);
    key(SDL_SCANCODE_CAPSLOCK);
    EXPECT_EQ(pc::keyboard_flags(m) & 0x70, pc::kScrollLockBit);
}

// As the BIOS: each digit goes into a byte (code * 10 + digit, modulo 256),
// the character goes out with scan code 0 when Alt is released, and a code
// of 0 types nothing.
TEST_F(WindowHostTest, AltWithKeypadDigitsTypesTheCodeModulo256WhenAltIsReleased) {
    struct Case {
        const char* digits;
        int character;  // -1: nothing typed
    };
    for (const Case& c : std::to_array<Case>({
             {"65", 'A'},
             {"200", 200},
             {"321", 'A'},   // 3, 32, 321 - 256 = 65
             {"1065", ')'},  // 1, 10, 106, 1065 - 4 * 256 = 41
             {"2000", 208},  // 2, 20, 200, 2000 - 7 * 256 = 208
             {"0065", 'A'},
             {"256", -1},
             {"0", -1},
             {"", -1},  // Alt alone
         })) {
        m.keys.clear();
        key(SDL_SCANCODE_LALT, KMOD_LALT);
        for (const char* d = c.digits; *d; ++d)
            key(*d == '0' ? SDL_SCANCODE_KP_0 : SDL_Scancode(SDL_SCANCODE_KP_1 + (*d - '1')), KMOD_LALT);
        EXPECT_TRUE(m.keys.empty()) << c.digits << ": nothing before Alt is released";
        key(SDL_SCANCODE_LALT, KMOD_NONE, false);
        if (c.character < 0) EXPECT_TRUE(m.keys.empty()) << c.digits;
        else EXPECT_EQ(next_word(), c.character) << c.digits;
        EXPECT_TRUE(m.keys.empty()) << c.digits;
    }
}

TEST_F(WindowHostTest, MouseDriverResetsPlacesAndReportsThePointerInCellUnits) {
    EXPECT_NE(m.ivt[0xCC] | m.ivt[0xCD], 0) << "the INT 33h vector is set";
    pc::mouse::Regs r;
    auto& [ax, bx, cx, dx] = r;
    pc::mouse::int33(m, r);
    EXPECT_EQ(ax, 0xFFFF);
    EXPECT_EQ(bx, 2);
    ax = 4, cx = 40 * 8 - 1, dx = 13 * 8 - 1;
    pc::mouse::int33(m, r);
    ax = 3, cx = dx = 0;
    pc::mouse::int33(m, r);
    EXPECT_EQ(bx, 0) << "no button";
    EXPECT_EQ(cx / 8 + 1, 40);
    EXPECT_EQ(dx / 8 + 1, 13);
    ax = 4, cx = 5000, dx = 0xFFFF;  // off the screen: held at its edges
    pc::mouse::int33(m, r);
    ax = 3;
    pc::mouse::int33(m, r);
    EXPECT_EQ(cx, 80 * 8 - 1);
    EXPECT_EQ(dx, 0);
    ax = 5, bx = 0;
    pc::mouse::int33(m, r);
    EXPECT_EQ(bx, 0) << "no presses counted";
}

TEST_F(WindowHostTest, OnlyAProgramThatReadsTheMouseIsOfferedThePointer) {
    EXPECT_NE(host->title().find("click to take the mouse"), std::string::npos) << host->title();

    reopen({.window = true, .scale = 1, .mouse = false, .shots = ""});
    EXPECT_EQ(host->title(), "test");
    EXPECT_EQ(m.ivt[0xCC] | m.ivt[0xCD] | m.ivt[0xCE] | m.ivt[0xCF], 0) << "no mouse driver installed";
}

TEST_F(WindowHostTest, PrintScreenTakesTheNextFreeNameAndReplacesNothing) {
    put(std::filesystem::current_path() / "test-0002.png", "keep");
    key(SDL_SCANCODE_PRINTSCREEN);
    key(SDL_SCANCODE_PRINTSCREEN);
    EXPECT_TRUE(std::filesystem::exists("test-0001.png"));
    EXPECT_EQ(std::filesystem::file_size("test-0002.png"), 4u) << "an existing file stays";
    EXPECT_TRUE(std::filesystem::exists("test-0003.png"));
    EXPECT_GT(std::filesystem::file_size("test-0003.png"), 100u);
    EXPECT_TRUE(m.keys.empty()) << "Print Screen is the host's, not the program's";
}

// A pack's viewer runs in the pack's folder; its pictures go where the user started.
TEST_F(WindowHostTest, PrintScreenWritesWhereItIsTold) {
    const std::filesystem::path shots = std::filesystem::current_path() / "shots";
    std::filesystem::create_directory(shots);
    reopen({.window = true, .scale = 1, .mouse = false, .shots = shots.string() + "/"});
    key(SDL_SCANCODE_PRINTSCREEN);
    EXPECT_TRUE(std::filesystem::exists(shots / "test-0001.png"));
    EXPECT_FALSE(std::filesystem::exists("test-0001.png"));
}

// With --aspect the window shows what the pictures show: 720x400 as 720x540.
TEST_F(WindowHostTest, AspectStretchesTheWindowAsThePictures) {
    pc::bios::set_mode(m, 0x03);
    m.cursor_start = 1, m.cursor_end = 0;
    for (int i = 0; i < 80 * 25; ++i)
        pc::put_cell(m, i % 80 + 1, i / 80 + 1, i % 2 ? 0xDC : 0xDF, uint8_t(i));
    m.aspect = true;
    host->present();
    SDL_Window* w = nullptr;
    for (Uint32 id = 1; id < 64 && !w; ++id) w = SDL_GetWindowFromID(id);
    ASSERT_NE(w, nullptr);
    int width = 0, height = 0;
    SDL_GetWindowSize(w, &width, &height);
    EXPECT_EQ(width, 720);
    EXPECT_EQ(height, 540);
    host->present();  // the surface at its new size
    SDL_Surface* s = SDL_GetWindowSurface(w);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->w, 720);
    ASSERT_EQ(s->h, 540);
    host::raster::Image want;
    host::raster::draw(host::raster::view_of(m), want);
    ASSERT_EQ(want.height, 540);
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGB888, 0);
    ASSERT_NE(rgb, nullptr);
    int wrong = 0;
    for (int y = 0; y < 540; ++y)
        for (int x = 0; x < 720; ++x)
            wrong += (static_cast<const uint32_t*>(rgb->pixels)[size_t(y) * rgb->pitch / 4 + x] & 0xFFFFFF) !=
                     want.pixels[size_t(y) * 720 + x];
    SDL_FreeSurface(rgb);
    EXPECT_EQ(wrong, 0);
}

TEST_F(WindowHostTest, PrintScreenSavesTheWholeArtPictureWhileOneIsShown) {
    art::Picture p;
    p.columns = 200;  // wider than any screen mode
    p.cells.assign(200 * 3, art::Cell{0xDB, 0x0C});
    host->show_picture(&p);
    key(SDL_SCANCODE_PRINTSCREEN);
    host->show_picture(nullptr);
    key(SDL_SCANCODE_PRINTSCREEN);
    const test_support::Pixels whole = test_support::read_png("test-0001.png");
    EXPECT_EQ(whole.width, 200 * 8);
    EXPECT_EQ(whole.height, 3 * 16);
    EXPECT_EQ(whole.at(1599, 47), 0xFF5555u);
    EXPECT_EQ(test_support::read_png("test-0002.png").width, 720) << "then the screen again";

    // With --aspect, as --png stretches it: 8-dot letters, 48 lines as 57.6.
    m.aspect = true;
    host->show_picture(&p);
    key(SDL_SCANCODE_PRINTSCREEN);
    host->show_picture(nullptr);
    const test_support::Pixels tall = test_support::read_png("test-0003.png");
    EXPECT_EQ(tall.width, 200 * 8);
    EXPECT_EQ(tall.height, 58);
    EXPECT_EQ(tall.at(1599, 57), 0xFF5555u);
}

// 132x60 is 1056x960 pixels, 80x25 720x400, 80x50 720x800.
// --scale takes 1 to 16 in plain digits, and only with --window.
TEST(WindowOptions, ScaleIsAWholeNumberFrom1To16) {
    struct Case {
        std::vector<const char*> words;
        int scale;
        std::string error;
    };
    const cli::command_line::Program program{"prog", "", host::kWindowOptions, "", ""};
    const std::string bad = "--scale takes a whole number from 1 to 16";
    const Case cases[] = {
        {{"--window"}, 0, ""},
        {{"--window", "--scale", "1"}, 1, ""},
        {{"--window", "--scale", "16"}, 16, ""},
        {{"--window", "--scale", "0"}, 0, bad},
        {{"--window", "--scale", "17"}, 0, bad},
        {{"--window", "--scale", "+3"}, 0, bad},
        {{"--window", "--scale", " 3"}, 0, bad},
        {{"--scale", "2"}, 2, "--scale goes with --window"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.back());
        std::vector<const char*> argv{"prog"};
        argv.insert(argv.end(), c.words.begin(), c.words.end());
        const auto args = cli::command_line::parse(program, int(argv.size()), argv.data());
        host::WindowOptions o;
        EXPECT_EQ(host::window_options(args, o), c.error);
        if (c.error.empty()) {
            EXPECT_EQ(o.scale, c.scale);
        }
    }
}

TEST(WindowPlacement, AGrowingWindowStaysOnTheDisplay) {
    const host::Rect screen{0, 0, 1280, 1024}, right{1280, 0, 1920, 1080}, top_panel{0, 28, 1280, 996},
        bottom_panel{0, 0, 1280, 996};
    struct Case {
        const char* what;
        host::Rect usable;
        host::Borders frame;
        int x, y, width, height, scale;
        bool given;
        host::Placement want;
    };
    for (const Case& c : std::to_array<Case>({
             {"fits: stays", screen, {}, 100, 100, 720, 400, 1, false, {100, 100, 1}},
             {"runs off the bottom: up", screen, {}, 100, 100, 1056, 960, 1, false, {100, 64, 1}},
             {"runs off right and bottom", screen, {}, 400, 300, 1056, 960, 1, false, {224, 64, 1}},
             {"title bar and frame kept on",
              screen,
              {30, 2, 2, 2},
              100,
              100,
              1056,
              960,
              1,
              false,
              {100, 62, 1}},
             {"above a panel at the bottom", bottom_panel, {}, 0, 100, 1056, 960, 1, false, {0, 36, 1}},
             {"below a panel at the top", top_panel, {}, 0, 0, 720, 400, 1, false, {0, 28, 1}},
             {"on a second display", right, {}, 2800, 300, 1056, 960, 1, false, {2144, 120, 1}},
             {"too large at 2: takes 1", right, {}, 1500, 100, 1056, 960, 2, false, {1500, 100, 1}},
             {"too large at 3: takes 2", {0, 0, 2560, 1600}, {}, 100, 100, 720, 800, 3, false, {100, 0, 2}},
             {"left of the display: back on", screen, {}, -300, -20, 720, 400, 1, false, {0, 0, 1}},
             {"shrinking keeps its corner", screen, {}, 100, 64, 720, 400, 1, false, {100, 64, 1}},
             {"a given scale is kept, top-left shown",
              screen,
              {20, 0, 0, 0},
              300,
              300,
              720,
              800,
              2,
              true,
              {0, 20, 2}},
             {"a given scale that fits: moved only", screen, {}, 600, 600, 720, 400, 1, true, {560, 600, 1}},
         })) {
        const host::Placement p =
            host::place_window(c.usable, c.frame, c.x, c.y, c.width, c.height, c.scale, c.given);
        EXPECT_EQ(p.x, c.want.x) << c.what;
        EXPECT_EQ(p.y, c.want.y) << c.what;
        EXPECT_EQ(p.scale, c.want.scale) << c.what;
    }
}

}  // namespace
