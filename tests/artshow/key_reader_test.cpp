#include "artshow/key_reader.h"

#include <gtest/gtest.h>

#include "host/headless_host.h"

namespace {

using artshow::keys::KeyReader;

struct KeyReaderTest : ::testing::Test {
    pc::Machine m;
    host::HeadlessHost host{m};
    artshow::runtime::TextConsole con;
    KeyReader k;
    void SetUp() override {
        artshow::runtime::init(con, m);
        artshow::keys::start_up(k, m, con);
    }
};

struct ScanCase {
    uint8_t scan;
    int code;  // -1: the key gives no code
};

TEST_F(KeyReaderTest, ExtendedKeysMoveAbove127OrAreDropped) {
    const ScanCase cases[] = {
        {15, 143},  {16, 144},  {25, 153},  {30, 158},  {38, 166},  {44, 172},  {45, 173},  {50, 178},
        {59, 187},  {60, 188},  {68, 196},  {71, 199},  {72, 200},  {73, 201},  {75, 203},  {77, 205},
        {79, 207},  {80, 208},  {81, 209},  {83, 211},  {84, 212},  {113, 241}, {119, 247}, {120, 248},
        {127, 255}, {128, 134}, {132, 138}, {133, 139}, {137, 143}, {138, 144}, {140, 146}, {0, -1},
        {1, -1},    {14, -1},   {26, -1},   {29, -1},   {39, -1},   {43, -1},   {51, -1},   {58, -1},
        {69, -1},   {70, -1},   {74, -1},   {76, -1},   {78, -1},   {141, -1},  {200, -1},  {255, -1},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(int(c.scan));
        host.key(0, c.scan);
        host.key('z', 0x2C);  // a dropped key must not end the read
        uint8_t first = artshow::keys::read_key(k);
        if (c.code < 0) {
            EXPECT_EQ(first, 'z');
        } else {
            EXPECT_EQ(first, c.code);
            EXPECT_EQ(artshow::keys::read_key(k), 'z');
        }
    }
}

TEST_F(KeyReaderTest, CharacterKeysGiveTheirCodeEvenWhereAnExtendedKeyHasIt) {
    host.key(200, 0);  // typed with Alt and the keypad: reads like Up
    host.key(3, 0x2E);
    host.key(13, 0x1C);
    host.key(27, 0x01);
    EXPECT_EQ(artshow::keys::read_key(k), 200);
    EXPECT_EQ(artshow::keys::read_key(k), 3);
    EXPECT_EQ(artshow::keys::read_key(k), 13);
    EXPECT_EQ(artshow::keys::read_key(k), 27);
}

TEST_F(KeyReaderTest, AfterADroppedKeyItWaitsOnTheKeyboardAlone) {
    static int idles = 0;
    k.idle = [] { ++idles; };
    host.key(0, 14);  // Alt-Backspace
    host.pause_ms(50);
    host.key('a');
    idles = 0;
    EXPECT_EQ(artshow::keys::read_key(k), 'a');
    EXPECT_EQ(idles, 1);  // only the poll that saw the dropped key
}

TEST_F(KeyReaderTest, HooksSeeEveryPollAndTheFinishedCode) {
    static int idles = 0;
    k.idle = [] { ++idles; };
    k.filter = [](uint8_t& code) { code = static_cast<uint8_t>(code + 1); };
    host.pause_ms(1);
    host.key('a');
    idles = 0;
    EXPECT_EQ(artshow::keys::read_key(k), 'b');
    EXPECT_GT(idles, 1);
}

TEST_F(KeyReaderTest, AnExtendedKeyWithNothingBehindItNeverReturns) {
    host.key(0, 14);
    EXPECT_THROW(artshow::keys::read_key(k), pc::InputEnded);
}

}  // namespace
