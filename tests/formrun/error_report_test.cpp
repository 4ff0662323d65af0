#include <gtest/gtest.h>

#include "formapp_fixture.h"
#include "formrun/runtime/error_report.h"
#include "host/headless_host.h"

namespace con = formrun::runtime;
using formrun::Error;

namespace {

struct ReportTest : ::testing::Test {
    pc::Machine m;
    host::HeadlessHost host{m};
    con::Screen s;
    void SetUp() override {
        con::init(s, m);
        for (int r = 1; r <= 23; ++r) {
            ASSERT_EQ(con::locate(s, r, 1), Error::None);
            con::print(s, "line " + std::to_string(r));
        }
        ASSERT_EQ(con::locate(s, 22, 1), Error::None);
        con::print(s, "Your name? ");
    }
};

TEST(ReportLine, MessageModuleAndAddress) {
    struct Case {
        Error e;
        uint16_t where;
        const char* want;
    } cases[] = {
        {Error::IllegalFunctionCall, 0x2A, "Illegal function call in module FORMRUN  at address 1000:002A"},
        {Error::InputPastEndOfFile, 0xBEEF, "Input past end of file in module FORMRUN  at address 1000:BEEF"},
        {static_cast<Error>(99), 0, "Unprintable error in module FORMRUN  at address 1000:0000"},
    };
    for (const Case& c : cases) EXPECT_EQ(con::report_line(c.e, c.where), c.want);
}

TEST_F(ReportTest, WaitsForAFreshKeyAtTheConsole) {
    host.key('x');  // typed before the report: discarded
    host.pause_ms(2000);
    host.key('y');
    con::set_colors(s, 14, 1);
    EXPECT_EQ(con::report_fatal(s, Error::IllegalFunctionCall, 0x2A), 255);
    EXPECT_TRUE(host.script_done());
    EXPECT_TRUE(m.keys.empty());  // 'y' ended the wait, 'x' did not
    EXPECT_GE(host.clock_us, 2'000'000u);
    EXPECT_EQ(std::make_pair(s.row, s.col), std::make_pair(24, 1));

    test_support::expect_golden(host.dump(), "formrun/golden/console_error_report.txt");
}

TEST_F(ReportTest, PromptStandsBeforeTheWait) {
    host.key('x');
    try {
        con::report_fatal(s, Error::FileNotFound, 1);
        FAIL() << "did not wait for a key";
    } catch (const pc::InputEnded&) {
    }
    EXPECT_NE(host.text_dump().find("Hit any key to return to system"), std::string::npos);
}

TEST_F(ReportTest, RedirectedOutputDoesNotWait) {
    host.redirected_io = true;  // no keys scripted: a wait would throw
    EXPECT_EQ(con::report_fatal(s, Error::DiskFull, 7), 255);
    const std::string text = host.text_dump();
    EXPECT_NE(text.find("Disk full in module FORMRUN  at address 1000:0007"), std::string::npos);
    EXPECT_EQ(text.find("Hit any key"), std::string::npos);
    EXPECT_EQ(host.clock_us, 0u);
}

}  // namespace
