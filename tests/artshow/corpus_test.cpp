// Every file of the shared corpus of real ANSI art draws to the end in every
// mode, without a fault (run under the sanitizers by tools/ci-extra).
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "artshow/ansi_renderer.h"
#include "host/headless_host.h"
#include "tests/support/corpus_dir.h"

namespace {

using namespace artshow;

TEST(Corpus, EveryFileDrawsInEveryMode) {
    const test_support::CorpusDir corpus = test_support::find_corpus(VORN_SOURCE_DIR);
    if (corpus.path.empty()) GTEST_SKIP() << corpus.why_not;
    const std::filesystem::path& root = corpus.path;
    int files = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        ++files;
        for (uint8_t mode = 0; mode < 7; ++mode) {
            pc::Machine m;
            host::HeadlessHost host(m);
            host.poll_cost_us = 0;
            host.pause_ms(1);  // due in the prompt: the drawing at speed 0 takes no time
            host.key(' ');
            runtime::TextConsole con;
            runtime::init(con, m);
            con.attr = 0;
            video::Video v;
            video::init(v, m, con);
            int fd = ::open(e.path().c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0) << e.path();
            ansi::RenderResult r = ansi::render_fd(v, fd, mode, 0);
            ::close(fd);
            EXPECT_EQ(r.dos_error, 0) << e.path();
            EXPECT_TRUE(host.script_done()) << e.path() << " mode " << int(mode);
            const int row = v.row_limit - 1;
            EXPECT_EQ(pc::cell_char(m, 28, row), 'P') << e.path() << " mode " << int(mode);
        }
    }
    EXPECT_GT(files, 0);
}

}  // namespace
