// The window host on SDL's offscreen driver: key events in, BIOS key words and
// flag bits out; the mouse driver's functions; Print Screen's file names.
#include <gtest/gtest.h>

#include <SDL.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <thread>

#include "pc/window_host.h"
#include "tests/support/support.h"

namespace {

// Runs a real host on a machine of its own, in a scratch directory that catches the pictures it
// saves. `m` is declared before `host`, which works on it, and so outlives it.
struct WindowHostTest : test_support::ScratchDir {
    pc::Machine m;
    std::unique_ptr<pc::WindowHost> host;

    void SetUp() override {
        ScratchDir::SetUp();
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        std::string error;
        // SDL reads the driver's name from the environment when its video starts, so the variable
        // has to be set before this call.
        host = pc::WindowHost::open(m, {.window = true, .scale = 1}, "test", error);
        ASSERT_TRUE(host) << error;
    }
    void TearDown() override {
        // The host goes first, while its driver setting, its directory and the machine are still
        // there.
        host.reset();
        ::unsetenv("SDL_VIDEODRIVER");
        ScratchDir::TearDown();
    }
    // Sends one event and lets the host handle it. The modifiers travel in the event itself, so a
    // case needs no separate Shift or Ctrl press.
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
        // FFFFh stands for no key, so a missing word fails a comparison; `front` on an empty queue
        // would be undefined.
        if (m.keys.empty()) return 0xFFFF;
        const uint16_t w = m.keys.front();
        m.keys.pop_front();
        return w;
    }
};

// The high byte of a word is the scan code and the low byte the character: 1E61h is key 1Eh with
// "a", while F1 with Alt gives 6800h, with no character.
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
        // Num Lock is taken from the BIOS flags, not from the event. With it on, keypad 8 types
        // "8" (4838h); Shift turns it back into the arrow (4800h).
        pc::keyboard_flags(m) = c.num_lock ? pc::kNumLockBit : 0;
        key(c.sc, c.mod);
        EXPECT_EQ(next_word(), c.word) << SDL_GetScancodeName(c.sc) << " mod " << c.mod;
        // One press must give exactly one word.
        EXPECT_TRUE(m.keys.empty());
    }
}

TEST_F(WindowHostTest, LockKeysToggleTheirFlagBitsAndCapsLockShiftsLetters) {
    pc::keyboard_flags(m) = 0;
    key(SDL_SCANCODE_CAPSLOCK);
    key(SDL_SCANCODE_SCROLLLOCK);
    // The mask takes in Num Lock as well, so this also shows that neither key touched it.
    EXPECT_EQ(pc::keyboard_flags(m) & 0x70, pc::kCapsLockBit | pc::kScrollLockBit);
    EXPECT_TRUE(m.keys.empty()) << "lock keys give no key word";
    // Sent without a modifier, so the capital can only come from the flag.
    key(SDL_SCANCODE_A);
    EXPECT_EQ(next_word(), 0x1E41);
    key(SDL_SCANCODE_CAPSLOCK);
    EXPECT_EQ(pc::keyboard_flags(m) & 0x70, pc::kScrollLockBit);
}

TEST_F(WindowHostTest, AltWithKeypadDigitsTypesThatCharacterWhenAltIsReleased) {
    // The digits collect while Alt is down and give no words of their own; 2, 0 and 0 make 200,
    // which is C8h, on release.
    key(SDL_SCANCODE_LALT, KMOD_LALT);
    key(SDL_SCANCODE_KP_2, KMOD_LALT);
    key(SDL_SCANCODE_KP_0, KMOD_LALT);
    key(SDL_SCANCODE_KP_0, KMOD_LALT);
    EXPECT_TRUE(m.keys.empty());
    key(SDL_SCANCODE_LALT, KMOD_NONE, false);
    EXPECT_EQ(next_word(), 0x00C8) << "character 200 with scan code 0";
}

TEST_F(WindowHostTest, MouseDriverResetsPlacesAndReportsThePointerInCellUnits) {
    EXPECT_NE(m.ivt[0xCC] | m.ivt[0xCD], 0) << "the INT 33h vector is set";
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
    // The registers go in by reference and come back changed. Function 0 resets the driver and
    // answers FFFFh for a mouse present, with its two buttons in BX.
    host->int33(ax, bx, cx, dx);
    EXPECT_EQ(ax, 0xFFFF);
    EXPECT_EQ(bx, 2);
    // These are the last units of column 40 and row 13: 319 / 8 + 1 is 40 and 103 / 8 + 1 is 13.
    ax = 4, cx = 40 * 8 - 1, dx = 13 * 8 - 1;
    host->int33(ax, bx, cx, dx);
    // Cleared so that the position read back is the driver's and not what was just put in.
    ax = 3, cx = dx = 0;
    host->int33(ax, bx, cx, dx);
    EXPECT_EQ(bx, 0) << "no button";
    EXPECT_EQ(cx / 8 + 1, 40);
    EXPECT_EQ(dx / 8 + 1, 13);
    // FFFFh is read as -1, so it is held at the top edge and not at the bottom.
    ax = 4, cx = 5000, dx = 0xFFFF;   // off the screen: held at its edges
    host->int33(ax, bx, cx, dx);
    ax = 3;
    host->int33(ax, bx, cx, dx);
    EXPECT_EQ(cx, 80 * 8 - 1);
    EXPECT_EQ(dx, 0);
    ax = 5, bx = 0;
    host->int33(ax, bx, cx, dx);
    EXPECT_EQ(bx, 0) << "no presses counted";
}

TEST_F(WindowHostTest, PrintScreenTakesTheNextFreeNameAndReplacesNothing) {
    // Takes the second number in advance: the first press gets 0001, and the next has to pass over
    // 0002 to 0003.
    put(std::filesystem::current_path() / "test-0002.png", "keep");
    key(SDL_SCANCODE_PRINTSCREEN);
    key(SDL_SCANCODE_PRINTSCREEN);
    EXPECT_TRUE(std::filesystem::exists("test-0001.png"));
    EXPECT_EQ(std::filesystem::file_size("test-0002.png"), 4u) << "an existing file stays";
    EXPECT_TRUE(std::filesystem::exists("test-0003.png"));
    // A size above 100 bytes tells a written picture from a file that was merely created.
    EXPECT_GT(std::filesystem::file_size("test-0003.png"), 100u);
    EXPECT_TRUE(m.keys.empty()) << "Print Screen is the host's, not the program's";
}

}  // namespace
