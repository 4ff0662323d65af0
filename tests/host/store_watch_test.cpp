#include "host/store_watch.h"

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string_view>

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer its own SIGSEGV handler is the one in place before
// the watch, and it ends the program with abort().
constexpr int kDeathWithoutCrashPath = SIGABRT;
#else
constexpr int kDeathWithoutCrashPath = SIGSEGV;
#endif

// Stands for the crash path: says so and dies of the signal it got.
void crash_path(int sig) {
    static const char kSaid[] = "given back\n";
    (void)!::write(2, kSaid, sizeof kSaid - 1);
    raise(sig);  // reset to the default by SA_RESETHAND
}

// A SIGSEGV that another process sends is no store: the program dies of it at
// once, through the handler that was there before the watch, instead of
// living on with that handler gone and dying at the next store.
TEST(StoreWatchDeathTest, ASentSigsegvEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    {
        auto m = std::make_unique<pc::Machine>();
        if (!pc::store_watch::arm(*m)) GTEST_SKIP() << "no store watch in this build (ThreadSanitizer)";
        pc::store_watch::disarm();
    }
    struct Case {
        const char* sender;
        bool crash_path;  // else the default action is in place
    };
    const Case cases[] = {{"kill", false}, {"kill", true}, {"sigqueue", true}, {"tgkill", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sender);
        auto body = [&] {
            if (c.crash_path) {
                struct sigaction sa {};
                sa.sa_handler = crash_path;
                sa.sa_flags = SA_RESETHAND;
                sigemptyset(&sa.sa_mask);
                sigaction(SIGSEGV, &sa, nullptr);
            }
            auto m = std::make_unique<pc::Machine>();
            if (!pc::store_watch::arm(*m)) std::_Exit(3);
            const std::string_view s = c.sender;
            if (s == "kill") kill(getpid(), SIGSEGV);
            else if (s == "sigqueue") sigqueue(getpid(), SIGSEGV, sigval{});
            else syscall(SYS_tgkill, getpid(), gettid(), SIGSEGV);
            std::_Exit(0);  // lived on
        };
        EXPECT_EXIT(body(), testing::KilledBySignal(c.crash_path ? SIGSEGV : kDeathWithoutCrashPath),
                    c.crash_path ? "given back" : "");
    }
}

// A store that changes nothing is still seen, once, and goes through.
TEST(StoreWatch, SeesEveryKindOfStoreOnce) {
    auto m = std::make_unique<pc::Machine>();
    m->video[10] = 'A';
    if (!pc::store_watch::arm(*m)) GTEST_SKIP() << "no store watch in this build (ThreadSanitizer)";
    EXPECT_FALSE(pc::store_watch::take()) << "reading is no store";
    EXPECT_EQ(m->video[10], 'A');
    m->video[10] = 'A';  // the same value
    EXPECT_TRUE(pc::store_watch::take());
    EXPECT_FALSE(pc::store_watch::take());
    m->video[0xFFFF] = 'B';  // unwatched now
    EXPECT_EQ(m->video[0xFFFF], 'B');

    ASSERT_TRUE(pc::store_watch::arm(*m));
    m->video[0xFFFF] = 'C';  // the last byte of the segment
    EXPECT_EQ(m->video[0xFFFF], 'C');
    EXPECT_TRUE(pc::store_watch::take());
    ASSERT_TRUE(pc::store_watch::arm(*m));
    pc::store_watch::disarm();
    m->video[1] = 7;
    EXPECT_FALSE(pc::store_watch::take());
}

}  // namespace
