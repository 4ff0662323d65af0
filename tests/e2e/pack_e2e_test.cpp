// Art packs as operands of the built artshow: the viewer on a pack, pictures
// of a pack's files, and what the messages call them. Each run's $TMPDIR is
// a folder of the test's own, so a private folder left behind is seen.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/tmux.h"
#include "tests/support/corpus_dir.h"
#include "tests/support/support.h"

namespace fs = std::filesystem;

namespace {

// A zip of (name, bytes); a name ending in '/' is a folder.
std::string zip_of(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::vector<test_support::ArchiveEntry> v;
    for (const auto& [name, data] : entries)
        v.push_back(
            {name, data,
             name.ends_with('/') ? test_support::ArchiveEntry::folder : test_support::ArchiveEntry::file});
    return test_support::make_archive(v);
}

constexpr const char* kArt = "\x1b[2J\x1b[1;33;44mHELLO\x1b[0m\r\n";

struct PackE2E : ::testing::Test {
    e2e::TempDir dir;
    e2e::Tmux t;
    void SetUp() override {
        if (!e2e::Tmux::available()) GTEST_SKIP() << "tmux not installed";
        fs::create_directory(dir.path("tmp"));
        dir.write("art.zip", zip_of({{"Art/", ""},
                                     {"Art/long name one.ans", kArt},
                                     {"Art/B.VOR", kArt},
                                     {"Art/logo.png", "\x89PNG"},
                                     {"Art/sub/long name one.ans", kArt}}));
        dir.write("bad.zip", zip_of({{"A.ANS", kArt}, {"../evil.ans", kArt}}));
    }
    // Runs `args` in dir, its standard error into err.txt; the exit status.
    std::optional<int> run(const std::string& args) {
        const std::string cmd = "TMPDIR=" + e2e::shell_quote(dir.path("tmp").string()) + " " +
                                e2e::shell_quote(e2e::binary("artshow")) + " " + args + " 2>err.txt";
        e2e::Tmux once;
        if (!once.start(cmd, dir.path())) return std::nullopt;
        return once.wait_exit(20000);
    }
    size_t left_in_tmp() const { return size_t(std::distance(fs::directory_iterator(dir.path("tmp")), {})); }
};

TEST_F(PackE2E, TheViewerShowsAPackAsItsFolderAndLeavesNothing) {
    const std::string cmd = "TMPDIR=" + e2e::shell_quote(dir.path("tmp").string()) + " " +
                            e2e::shell_quote(e2e::binary("artshow")) + " art.zip";
    ASSERT_TRUE(t.start(cmd, dir.path()));
    ASSERT_TRUE(t.wait_for("FaSt")) << t.capture().text();
    const e2e::Screen s = t.capture();
    // Every file of the pack's one folder, as DOS lists them; a mask that takes them all.
    EXPECT_NE(s.row_text(19).find("*.*"), std::string::npos) << s.text();
    EXPECT_NE(s.row_text(12).find("B.VOR"), std::string::npos) << s.text();
    EXPECT_NE(s.row_text(13).find("LOGO.PNG"), std::string::npos) << s.text();
    EXPECT_NE(s.row_text(14).find("LONGNA~1.ANS"), std::string::npos) << s.text();
    EXPECT_EQ(left_in_tmp(), 1u);
    t.send_key("Enter");
    ASSERT_TRUE(t.wait_for("HELLO")) << t.capture().text();
    t.send_key("Escape");
    ASSERT_TRUE(t.wait_for("FaSt")) << t.capture().text();
    t.send_key("Escape");
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_EQ(left_in_tmp(), 0u);
    EXPECT_EQ(test_support::entries(dir.path()), (std::set<std::string>{"art.zip", "bad.zip", "tmp"}))
        << "the viewer writes nothing, there or here";
}

// However the run ends: an end signal takes the private folder with it too.
TEST_F(PackE2E, AnEndSignalRemovesThePacksFolder) {
    for (const int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        e2e::Tmux run;
        const std::string cmd = "TMPDIR=" + e2e::shell_quote(dir.path("tmp").string()) + " " +
                                e2e::shell_quote(e2e::binary("artshow")) + " art.zip";
        ASSERT_TRUE(run.start(cmd, dir.path()));
        ASSERT_TRUE(run.wait_for("FaSt")) << run.capture().text();
        EXPECT_EQ(left_in_tmp(), 1u);
        ASSERT_GT(run.program_pid(), 0);
        ::kill(run.program_pid(), sig);
        EXPECT_EQ(run.wait_exit(), 128 + sig);
        EXPECT_EQ(left_in_tmp(), 0u);
    }
}

TEST_F(PackE2E, MessagesNameTheFilesInThePack) {
    struct Case {
        std::string args;
        int code;
        std::string err;
    } cases[] = {
        {"--png out art.zip 'long name one.ans' 'sub/long name one.ans'", 64,
         "artshow: 'art.zip/long name one.ans' and 'art.zip/sub/long name one.ans' would both be written to "
         "'out/long name one.png'\n"},
        {"--png out.png bad.zip", 66, "artshow: bad.zip: the name '../evil.ans' leaves the pack's folder\n"},
    };
    fs::create_directory(dir.path("out"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(run(c.args), c.code);
        EXPECT_EQ(dir.read("err.txt").substr(0, c.err.size()), c.err);
        EXPECT_TRUE(fs::is_empty(dir.path("out")));
        EXPECT_FALSE(dir.exists("out.png"));
        EXPECT_EQ(left_in_tmp(), 0u);
    }
}

TEST_F(PackE2E, PicturesOfEveryArtFileOfThePack) {
    fs::create_directory(dir.path("out"));
    dir.write("flat.zip",
              zip_of({{"A.ANS", kArt}, {"b.asc", kArt}, {"logo.png", "\x89PNG"}, {"FILE_ID.DIZ", kArt}}));
    EXPECT_EQ(run("--png out flat.zip"), 0) << dir.read("err.txt");
    EXPECT_EQ(test_support::entries(dir.path("out")),
              (std::set<std::string>{"A.png", "b.png", "FILE_ID.png"}));
    // The gallery names the pack and its files, never the folder they were unpacked into.
    EXPECT_EQ(run("--gallery web flat.zip"), 0) << dir.read("err.txt");
    const std::string index = dir.read("web/index.html");
    EXPECT_NE(index.find("<title>flat.zip</title>"), std::string::npos) << index;
    EXPECT_NE(index.find("<span>b.asc</span>"), std::string::npos) << index;
    EXPECT_EQ(index.find("artshow-pack"), std::string::npos) << index;
    EXPECT_EQ(run("--record b.gif art.zip b.vor --hold 0"), 0) << dir.read("err.txt");
    EXPECT_EQ(dir.read("b.gif").substr(0, 6), "GIF89a");
    EXPECT_EQ(left_in_tmp(), 0u);
}

TEST_F(PackE2E, TheSharedPack) {
    const test_support::CorpusDir corpus = test_support::find_corpus(VORN_SOURCE_DIR);
    if (corpus.path.empty()) GTEST_SKIP() << corpus.why_not;
    fs::create_directory(dir.path("out"));
    const std::string zip = e2e::shell_quote((corpus.path / "packs" / "ansi-love.zip").string());
    EXPECT_EQ(run("--png out " + zip), 0) << dir.read("err.txt");
    const std::set<std::string> pictures = test_support::entries(dir.path("out"));
    EXPECT_GT(pictures.size(), 50u);
    EXPECT_TRUE(pictures.count("WZ - Owl.png"));
    EXPECT_TRUE(pictures.count("file_id.png"));
    EXPECT_EQ(left_in_tmp(), 0u);
    // --info: the pack's FILE_ID.DIZ, then a line for each piece with its SAUCE fields.
    EXPECT_EQ(run("--info " + zip + " >info.txt"), 0) << dir.read("err.txt");
    const std::string info = dir.read("info.txt");
    EXPECT_NE(info.find("/ansi-love.zip/file_id.diz:\n"), std::string::npos) << info;
    EXPECT_NE(info.find("blocktronics"), std::string::npos);
    EXPECT_LT(info.find("blocktronics"), info.find("\nNAME "));
    EXPECT_NE(info.find("/ansi-love.zip/WZ - Owl.ans "), std::string::npos) << info;
    EXPECT_NE(info.find("Owl  "), std::string::npos) << "its title";
    EXPECT_EQ(left_in_tmp(), 0u);
}

// Where Debian's chromium is, "" when it is not installed.
std::string chromium() {
    for (const char* p : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
        if (fs::exists(p)) return p;
    return "";
}

// What `command` printed on standard output and standard error.
std::string output_of(const std::string& command) {
    std::string out;
    if (std::FILE* p = ::popen((command + " 2>&1").c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

// The gallery in a real browser, from the file system: every picture of the
// index and of a piece's page loads, and the browser reports nothing on its
// console (a blocked load, a script error).
TEST_F(PackE2E, TheGalleryLoadsInChromium) {
    const std::string browser = chromium();
    if (browser.empty()) GTEST_SKIP() << "chromium not installed (tools/install-deps --test installs it)";
    dir.write("FILE_ID.DIZ", "");
    dir.write("gallery.zip", zip_of({{"Pack/", ""},
                                     {"Pack/FILE_ID.DIZ", "a pack <of> art\r\n"},
                                     {"Pack/A.ANS", "\x1b[1;33;44mA PIECE\x1b[0m\r\n"},
                                     {"Pack/B <b>.ASC", "plain text\r\n"},
                                     {"Pack/C.ANS", std::string(4000, '\xdb')}}));
    ASSERT_EQ(run("--gallery web --recordings gallery.zip"), 0) << dir.read("err.txt");
    const std::string flags = e2e::shell_quote(browser) +
                              " --headless --no-sandbox --disable-gpu --user-data-dir=" +
                              e2e::shell_quote(dir.path("profile").string()) + " --virtual-time-budget=10000";
    struct Case {
        std::string page;
        int images;
    } cases[] = {{"index.html", 3}, {"002.html", 2}};  // a piece: its picture and its recording
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        const fs::path page = dir.path("web") / c.page;
        // A copy that may run one script of its own, under the page's own
        // policy otherwise: it writes what loaded into the DOM.
        std::string html = test_support::read_file(page);
        const size_t csp = html.find("default-src 'none';");
        ASSERT_NE(csp, std::string::npos);
        html.insert(csp + 19, " script-src 'unsafe-inline';");
        html.replace(html.find("</body>"), 7,
                     "<script>addEventListener('load', () => { const i = Array.from(document.images);"
                     " document.body.dataset.check = 'images=' + i.length + ' broken=' +"
                     " i.filter(x => !(x.complete && x.naturalWidth > 0)).length; });</script></body>");
        const fs::path check = dir.path("web") / ("check-" + c.page);
        test_support::write_file(check, html);
        const std::string dom =
            output_of(flags + " --dump-dom " + e2e::shell_quote("file://" + check.string()));
        EXPECT_NE(dom.find("data-check=\"images=" + std::to_string(c.images) + " broken=0\""),
                  std::string::npos)
            << dom;
        // The page itself: nothing on the console.
        const std::string log = output_of(flags + " --enable-logging=stderr --v=0 --screenshot=" +
                                          e2e::shell_quote(dir.path("shot.png").string()) + " " +
                                          e2e::shell_quote("file://" + page.string()));
        EXPECT_EQ(log.find(":CONSOLE"), std::string::npos) << log;
        EXPECT_GT(test_support::read_png(dir.path("shot.png")).width, 0) << log;
        fs::remove(dir.path("shot.png"));
    }
}

}  // namespace
