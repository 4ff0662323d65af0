#include "artshow/pack.h"
#include "artshow/pack_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/corpus_dir.h"
#include "tests/support/support.h"

namespace fs = std::filesystem;
namespace pack = artshow::pack;

namespace {

using Entry = test_support::ArchiveEntry;
using test_support::make_archive;

// $TMPDIR pointed at a folder of the test's own, so leftovers can be seen.
struct PackTest : ::testing::Test {
    test_support::TempDir tmp;
    std::string old_tmpdir;
    void SetUp() override {
        if (const char* t = std::getenv("TMPDIR")) old_tmpdir = t;
        ::setenv("TMPDIR", tmp.path().c_str(), 1);
    }
    void TearDown() override {
        if (old_tmpdir.empty()) ::unsetenv("TMPDIR");
        else ::setenv("TMPDIR", old_tmpdir.c_str(), 1);
    }
    size_t leftovers() const { return size_t(std::distance(fs::directory_iterator(tmp.path()), {})); }
};

TEST_F(PackTest, KindsByTheirFirstBytes) {
    struct Case {
        const char* what;
        std::string head;
        pack::Kind kind;
    } cases[] = {
        {"zip", std::string("PK\x03\x04", 4), pack::Kind::zip},
        {"empty zip", std::string("PK\x05\x06", 4), pack::Kind::zip},
        {"rar 4", std::string("Rar!\x1a\x07\x00", 7), pack::Kind::rar},
        {"rar 5", std::string("Rar!\x1a\x07\x01\x00", 8), pack::Kind::rar},
        {"7z", "7z\xbc\xaf\x27\x1c", pack::Kind::sevenzip},
        {"lha", std::string("\x20\x00-lh5-", 7), pack::Kind::lha},
        {"tar", std::string(257, '\0') + "ustar", pack::Kind::tar},
        {"arj", "\x60\xea\x2b\x00", pack::Kind::arj},
        {"ANSI art", "\x1b[0;1;33mHello", pack::Kind::none},
        {"a PK that is no zip", "PKZ art", pack::Kind::none},
        {"nothing", "", pack::Kind::none},
    };
    for (const Case& c : cases) EXPECT_EQ(pack::kind_of(c.head), c.kind) << c.what;
}

TEST_F(PackTest, FilesComeOutAndAOneFolderPackIsShownFromInside) {
    struct Case {
        const char* what;
        std::vector<Entry> entries;
        std::string root;  // relative to the private directory
        std::vector<std::string> files;
    } cases[] = {
        {"flat", {{"A.ANS", "a"}, {"b.xb", "b"}}, "", {"A.ANS", "b.xb"}},
        {"one folder",
         {{"pack/", "", Entry::folder}, {"pack/A.ANS", "a"}, {"pack/FILE_ID.DIZ", "d"}},
         "pack",
         {"A.ANS", "FILE_ID.DIZ"}},
        {"two folders", {{"x/A.ANS", "a"}, {"y/B.ANS", "b"}}, "", {"x/A.ANS", "y/B.ANS"}},
        {"DOS separators and ./", {{"art\\A.ANS", "a"}, {"./art/B.ANS", "b"}}, "art", {"A.ANS", "B.ANS"}},
        {"a long name with blanks",
         {{"mt-probing the luchador.xb", "x"}},
         "",
         {"mt-probing the luchador.xb"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pack::Pack p;
        ASSERT_EQ(pack::unpack_memory(make_archive(c.entries), p), "");
        EXPECT_EQ(fs::path(p.root), c.root.empty() ? fs::path(p.dir) : fs::path(p.dir) / c.root);
        EXPECT_EQ(p.files, c.files);
        for (const std::string& f : p.files) EXPECT_TRUE(fs::is_regular_file(fs::path(p.root) / f)) << f;
        struct stat st;
        ASSERT_EQ(::stat(p.dir.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        pack::remove(p.dir.c_str());
        EXPECT_EQ(leftovers(), 0u);
    }
    pack::Pack p;
    ASSERT_EQ(pack::unpack_memory(make_archive({{"A.ANS", "\x1b[31mred"}}), p), "");
    EXPECT_EQ(test_support::read_file(fs::path(p.root) / "A.ANS"), "\x1b[31mred");
    pack::remove(p.dir.c_str());
}

// A hostile pack is refused whole, says why, and leaves nothing behind.
TEST_F(PackTest, HostilePacksAreRefusedAndLeaveNothing) {
    const std::string zeros(4 << 20, '\0');
    pack::Limits small;
    small.max_small_bytes = 1 << 20;
    small.max_entries = 50;
    std::vector<Entry> many;
    for (int i = 0; i < 51; ++i) many.push_back({"F" + std::to_string(i), "x"});
    std::vector<Entry> deep{{std::string(), "x"}};
    for (int i = 0; i < 17; ++i) deep[0].name += "d/";
    deep[0].name += "A.ANS";
    struct Case {
        const char* what;
        std::string bytes;
        std::string why;  // a part of the message
    } cases[] = {
        {"up and out", make_archive({{"A.ANS", "a"}, {"../evil", "x"}}), "leaves the pack's folder"},
        {"up from a folder", make_archive({{"art/../../evil", "x"}}), "leaves the pack's folder"},
        {"absolute", make_archive({{"/tmp/evil", "x"}}), "leaves the pack's folder"},
        {"a drive", make_archive({{"C:\\AUTOEXEC.BAT", "x"}}), "leaves the pack's folder"},
        {"a symbolic link", make_archive({{"A.ANS", "a"}, {"L", "/etc/passwd", Entry::symlink}}), "link"},
        {"a hard link", make_archive({{"A.ANS", "a"}, {"H", "A.ANS", Entry::hardlink}}, false), "link"},
        {"a fifo", make_archive({{"P", "", Entry::fifo}}, false), "no file"},
        {"a file over a file", make_archive({{"A.ANS", "a"}, {"A.ANS", "b"}}), "twice"},
        {"a folder where a file is", make_archive({{"A", "a"}, {"A/B", "b"}}), "A"},
        {"a bomb", make_archive({{"Z.ANS", zeros}}), "MiB"},
        {"too many entries", make_archive(many), "more than 50 entries"},
        {"too deep", make_archive(deep), "deeper"},
        {"not an archive", "\x1b[31mjust art", "not a readable archive"},
        {"cut short", make_archive({{"A.ANS", std::string(5000, 'a')}}).substr(0, 60), "A.ANS"},
        {"arj", "\x60\xea\x2b\x00rest", "arj"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pack::Pack p;
        const std::string why = pack::unpack_memory(c.bytes, p, small);
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        EXPECT_TRUE(p.dir.empty());
        EXPECT_EQ(leftovers(), 0u);
    }
    EXPECT_FALSE(fs::exists(tmp.path().parent_path() / "evil"));
    // The documented bounds themselves: a small pack may unpack to 16 MiB, not more.
    for (const auto& [bytes, refused] :
         {std::pair{size_t(16) << 20, false}, {(size_t(16) << 20) + 65536, true}}) {
        pack::Pack p;
        const std::string why = pack::unpack_memory(make_archive({{"Z.ANS", std::string(bytes, '\0')}}), p);
        EXPECT_EQ(why.empty(), !refused) << bytes << ": " << why;
        if (!p.dir.empty()) pack::remove(p.dir.c_str());
        EXPECT_EQ(leftovers(), 0u);
    }
}

TEST_F(PackTest, RemoveTakesEverythingAndStaysInside) {
    pack::Pack p;
    std::vector<Entry> entries;
    for (int i = 0; i < 300; ++i) entries.push_back({"a/b/c/LONG-NAME-" + std::to_string(i) + ".ANS", "x"});
    ASSERT_EQ(pack::unpack_memory(make_archive(entries), p), "");
    // A link put there afterwards is removed, not followed.
    test_support::TempDir outside;
    outside.write("KEEP", "k");
    fs::create_directory_symlink(outside.path(), fs::path(p.root) / "out");
    pack::remove(p.dir.c_str());
    EXPECT_FALSE(fs::exists(p.dir));
    EXPECT_TRUE(fs::exists(outside.path() / "KEEP"));
}

TEST_F(PackTest, TheSharedPackUnpacks) {
    const test_support::CorpusDir corpus = test_support::find_corpus(VORN_SOURCE_DIR);
    if (corpus.path.empty()) GTEST_SKIP() << corpus.why_not;
    pack::Pack p;
    ASSERT_EQ(pack::unpack_file((corpus.path / "packs" / "ansi-love.zip").string(), p), "");
    EXPECT_GT(p.files.size(), 50u);
    EXPECT_NE(std::find(p.files.begin(), p.files.end(), "file_id.diz"), p.files.end());
    pack::remove(p.dir.c_str());
    EXPECT_EQ(leftovers(), 0u);
}

// The packs among the operands: what each stands for, and how messages name it.
TEST_F(PackTest, OperandsOpenThePacksAmongThem) {
    test_support::TempDir here;
    const std::string art = (here.path() / "art.zip").string();
    here.write("art.zip", make_archive({{"Pack/", "", Entry::folder},
                                        {"Pack/zz.ans", "z"},
                                        {"Pack/FILE_ID.DIZ", "d"},
                                        {"Pack/Logo.png", "p"},
                                        {"Pack/Alpha One.ANS", "a"},
                                        {"Pack/sub/deep.xb", "x"}}));
    const std::string other = (here.path() / "other.zip").string();
    here.write("other.zip", make_archive({{"B.ANS", "b"}}));
    const std::string plain = (here.path() / "plain.ans").string();
    here.write("plain.ans", "\x1b[31mPK\x03\x04 is no pack here");
    const size_t before = leftovers();  // `here` is under $TMPDIR too
    struct Case {
        const char* what;
        std::vector<std::string> operands;
        bool viewer;
        std::vector<std::string> shown;  // what each operand became, as messages name it
    } cases[] = {
        {"a lone pack is the viewer's folder", {art}, true, {art}},
        {"in a run of files its art, sorted, no pictures",
         {art},
         false,
         {art + "/Alpha One.ANS", art + "/FILE_ID.DIZ", art + "/sub/deep.xb", art + "/zz.ans"}},
        {"names after it that it holds, in other letter cases too",
         {art, "zz.ans", "alpha one.ans", plain},
         true,
         {art + "/zz.ans", art + "/Alpha One.ANS", plain}},
        {"a name it does not hold is the host's",
         {art, plain},
         false,
         {art + "/Alpha One.ANS", art + "/FILE_ID.DIZ", art + "/sub/deep.xb", art + "/zz.ans", plain}},
        {"two packs", {other, art, "sub/deep.xb"}, true, {other + "/B.ANS", art + "/sub/deep.xb"}},
        {"no pack", {plain, "-"}, true, {plain, "-"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> operands = c.operands;
        std::vector<std::string> dirs;
        {
            artshow::pack_files::Opened opened;
            ASSERT_EQ(artshow::pack_files::open(operands, c.viewer, opened), "");
            ASSERT_EQ(operands.size(), c.shown.size());
            for (size_t i = 0; i < operands.size(); ++i) {
                const auto it = opened.shown.find(operands[i]);
                EXPECT_EQ(it == opened.shown.end() ? operands[i] : it->second, c.shown[i]);
                EXPECT_TRUE(fs::exists(operands[i]) || operands[i] == "-") << operands[i];
            }
            for (const pack::Pack& p : opened.packs) dirs.push_back(p.dir);
            EXPECT_EQ(leftovers(), before + dirs.size());
        }
        EXPECT_EQ(leftovers(), before) << "each private folder goes with the run";
    }
}

TEST_F(PackTest, APackThatCannotBeOpenedIsNamedAndLeavesNothing) {
    test_support::TempDir here;
    const std::string good = (here.path() / "good.zip").string(), bad = (here.path() / "bad.zip").string(),
                      pictures = (here.path() / "pictures.zip").string();
    here.write("good.zip", make_archive({{"A.ANS", "a"}}));
    here.write("bad.zip", make_archive({{"A.ANS", "a"}, {"../evil", "x"}}));
    here.write("pictures.zip", make_archive({{"A.PNG", "a"}}));
    const std::string hostile = (here.path() / "hostile.zip").string();
    here.write("hostile.zip", make_archive({{"\x1b]0;owned\a/../x", "a"}}));  // a terminal's title
    const size_t before = leftovers();
    struct Case {
        std::vector<std::string> operands;
        std::string why;
    } cases[] = {
        {{good, bad}, bad + ": the name '../evil' leaves the pack's folder"},
        {{hostile}, hostile + ": the name ''$'\\033'']0;owned'$'\\a''/../x' leaves the pack's folder"},
        {{pictures}, pictures + ": no art files in the pack"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> operands = c.operands;
        {
            artshow::pack_files::Opened opened;
            EXPECT_EQ(artshow::pack_files::open(operands, false, opened), c.why);
        }
        EXPECT_EQ(leftovers(), before);
    }
}

TEST(PackFiles, ArtFilesByTheirExtension) {
    for (const char* name :
         {"A.ANS", "b.asc", "deep/c.xb", "FILE_ID.DIZ", "x.Bin", "INFO.NFO", "NB-NIGHT.VOR"})
        EXPECT_TRUE(artshow::pack_files::is_art(name)) << name;
    for (const char* name : {"logo.png", "ANS", ".ans", "ans.dir/README", "setup.exe", "a.ansi"})
        EXPECT_FALSE(artshow::pack_files::is_art(name)) << name;
}

}  // namespace
