// --canvas against the archives' renderer, ansilove, on real art: every cell
// the same glyph in the same colours (bench/canvas_vs_ansilove.py, which
// compares the whole pack; here a file of each kind: widths of 80 to 325,
// 9-dot letters, iCE, PabloDraw's 24-bit colours).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/e2e/tmux.h"
#include "tests/support/corpus_dir.h"

namespace {

TEST(CanvasE2E, AgreesWithAnsiloveCellByCell) {
    const test_support::CorpusDir corpus = test_support::find_corpus(VORN_SOURCE_DIR);
    if (corpus.path.empty()) GTEST_SKIP() << corpus.why_not;
    const std::filesystem::path pack = corpus.path / "packs" / "ansi-love.zip";
    if (!std::filesystem::exists(pack)) GTEST_SKIP() << "the corpus has no " << pack.string();
    if (std::system("command -v ansilove >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ansilove is not installed (tools/install-deps installs it)";
    const std::string only =
        "Nuke_Mars_Not_Earth.ans,zzz_Married_BOB_0034.ans,zzz_CHILL_BRO.ans,ZII-rtxt.ans,"
        "avg-pausethathug.ans,Luciano-Blocktronics_Ambigram.ans,N-ANAKIN.ANS,goo-eb2.ans,we-One_love.ans";
    const std::string cmd = "python3 " +
                            e2e::shell_quote(std::string(VORN_SOURCE_DIR) + "/bench/canvas_vs_ansilove.py") +
                            " --check --only " + only + " " + e2e::shell_quote(e2e::binary("artshow")) + " " +
                            e2e::shell_quote(pack.string()) + " 2>&1";
    std::string out;
    int status = -1;
    if (std::FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        status = ::pclose(p);
    }
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("9 files compared"), std::string::npos) << out;
}

}  // namespace
