#include "pc/dos_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/support.h"

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using pc::dos::Error;

class DosDir : public test_support::ScratchDir {
protected:
    static std::vector<std::string> names(const std::string& pattern, uint8_t attr) {
        std::vector<std::string> r;
        pc::dos::Search s;
        pc::dos::Entry e;
        for (Error err = pc::dos::find_first(s, pattern, attr, e); err == Error::None;
             err = pc::dos::find_next(s, e))
            r.push_back(e.name);
        return r;
    }
};

TEST_F(DosDir, ListsShortNamesAndAliasesInDirectoryOrder) {
    for (const char* n : {"b.ans", "A.ANS", "a.ans", "LONGNA~1.ANS", "longname.ansi", "longnamefile.ans",
                          "my file.txt", "a.b.c", "\xC3\x84rger.ans", "ro.txt", ".hidden", "noext"})
        put(n, "12345");
    fs::create_directory("sub");
    chmod("ro.txt", 0444);

    // A.ANS keeps its name over a.ans; an alias never takes a name a real
    // file already has (LONGNA~1.ANS).
    EXPECT_EQ(names("*.*", 0),
              (std::vector<std::string>{"A.ANS", "LONGNA~1.ANS", "A~1.ANS", "AB~1.C", "B.ANS", "LONGNA~2.ANS",
                                        "LONGNA~3.ANS", "MYFILE~1.TXT", "NOEXT", "RO.TXT", "_RGER~1.ANS"}));
    EXPECT_EQ(names("*.*", pc::dos::kHidden | pc::dos::kDirectory).size(), 13u);
    EXPECT_EQ(names("*", pc::dos::kHidden | pc::dos::kDirectory),
              (std::vector<std::string>{"HIDDEN~1", "NOEXT", "SUB"}));
    EXPECT_EQ(names("*.ANS", pc::dos::kArchive),
              (std::vector<std::string>{"A.ANS", "LONGNA~1.ANS", "A~1.ANS", "B.ANS", "LONGNA~2.ANS",
                                        "LONGNA~3.ANS", "_RGER~1.ANS"}));

    pc::dos::Search s;
    pc::dos::Entry e;
    ASSERT_EQ(pc::dos::find_first(s, "ro.txt", 0, e), Error::None);
    EXPECT_EQ(e.host_path, "ro.txt");
    EXPECT_EQ(e.attr, pc::dos::kReadOnly | pc::dos::kArchive);
    EXPECT_EQ(e.size, 5u);
    EXPECT_GE(e.date >> 9, 2020 - 1980);  // packed date of a file made just now
    ASSERT_EQ(pc::dos::find_first(s, "longna~2.ans", 0, e), Error::None);
    EXPECT_EQ(e.host_path, "longname.ansi");
    EXPECT_EQ(pc::dos::find_next(s, e), Error::NoMoreFiles);
}

TEST_F(DosDir, AliasNumbersPastNineShortenTheName) {
    for (int i = 0; i < 12; ++i) put("artwork number " + std::to_string(i) + ".ansi");
    std::vector<std::string> n = names("*.ANS", 0);
    ASSERT_EQ(n.size(), 12u);
    EXPECT_EQ(n[8], "ARTWOR~9.ANS");
    EXPECT_EQ(n[9], "ARTWO~10.ANS");
    EXPECT_EQ(n[11], "ARTWO~12.ANS");
    pc::dos::Resolved r;
    ASSERT_EQ(pc::dos::resolve("artwo~12.ans", true, r), Error::None);
    EXPECT_EQ(r.host_path, "artwork number 9.ansi");  // 9 sorts after 10 and 11
}

TEST_F(DosDir, AliasesOfStemsWithOneBeginningShareTheirNumbers) {
    for (int i = 0; i < 10; ++i) {
        put("artwork " + std::to_string(i) + ".ans");
        put("artwox " + std::to_string(i) + ".ans");
    }
    put("ARTWO~11.ANS");  // a real file's name is never given as an alias
    pc::dos::Resolved r;
    struct Case {
        const char* alias;
        const char* host;
    };
    const Case cases[] = {
        {"ARTWOR~9.ANS", "artwork 8.ans"}, {"ARTWO~10.ANS", "artwork 9.ans"},
        {"ARTWOX~9.ANS", "artwox 8.ans"},  {"ARTWO~12.ANS", "artwox 9.ans"},
        {"ARTWO~11.ANS", "ARTWO~11.ANS"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(pc::dos::resolve(c.alias, true, r), Error::None) << c.alias;
        EXPECT_EQ(r.host_path, c.host) << c.alias;
    }
    EXPECT_EQ(names("*.ANS", 0).size(), 21u);
}

TEST_F(DosDir, SearchesWithADirectoryPart) {
    fs::create_directory("Sub");
    put("Sub/one.ans");
    put("Sub/two.txt");
    put("top.ans");
    for (const char* pattern : {"SUB\\*.ANS", "sub/*.ans", ".\\sub\\*.ans", "sub\\..\\sub\\*.ans"})
        EXPECT_EQ(names(pattern, 0), std::vector<std::string>{"ONE.ANS"}) << pattern;
    EXPECT_EQ(names("sub\\..\\*.ans", 0), std::vector<std::string>{"TOP.ANS"});

    pc::dos::Search s;
    pc::dos::Entry e;
    EXPECT_EQ(pc::dos::find_first(s, "*.VOR", 0, e), Error::FileNotFound);
    EXPECT_EQ(pc::dos::find_first(s, "nosuch\\*.*", 0, e), Error::PathNotFound);
    EXPECT_EQ(pc::dos::find_first(s, "top.ans\\*.*", 0, e), Error::PathNotFound);
    EXPECT_EQ(pc::dos::find_first(s, "sub\\", 0, e), Error::FileNotFound);
    EXPECT_EQ(pc::dos::find_first(s, "D:*.*", 0, e), Error::InvalidDrive);
    ASSERT_EQ(pc::dos::find_first(s, "C:*.ANS", 0, e), Error::None);
    EXPECT_EQ(e.name, "TOP.ANS");
    ASSERT_EQ(pc::dos::find_first(s, "..\\*.TXT", 0, e), Error::None);
    EXPECT_EQ(e.name, "OUTSIDE.TXT");
}

TEST(DosWildcard, MatchesNameAndExtensionSeparately) {
    struct Case {
        const char* mask;
        const char* name;
        bool match;
    };
    const Case cases[] = {
        {"*.*", "README.TXT", true}, {"*.*", "README", true},
        {"*", "README", true},       {"*", "README.TXT", false},
        {"*.ans", "A.ANS", true},    {"*.VoR", "X.VOR", true},
        {"?.ANS", "A.ANS", true},    {"??.ANS", "A.ANS", true},      // '?' also matches the end
        {"?.ANS", "AB.ANS", false},  {"A*B.ANS", "AXYZ.ANS", true},  // '*' ends its part
        {"*.V", "X.VOR", false},     {"*.V*", "X.VOR", true},
        {"*.AN?", "X.AN", true},     {"X.", "X", true},
        {"*.", "X.ANS", false},      {"LONGFILENAME.ANSI", "LONGFILE.ANS", true},
        {"A.ANS", "B.ANS", false},   {"AB?.*", "ABC", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pc::dos::wildcard_match(c.mask, c.name), c.match) << c.mask << " vs " << c.name;
}

TEST_F(DosDir, ResolvesNamesCaseInsensitivelyAndThroughAliases) {
    for (const char* n : {"README.TXT", "b.ans", "B.ANS", "longname.ansi", "caf\u00E9.ans"}) put(n);
    fs::create_directory("Sub");
    put("Sub/X.TXT");

    struct Case {
        const char* dos;
        const char* host;
        bool exists;
    };
    const Case cases[] = {
        {"readme.txt", "README.TXT", true},
        {"b.ans", "b.ans", true},  // the exact host name wins over B.ANS
        {"LONGNA~1.ANS", "longname.ansi", true},
        {"LongName.ansi", "longname.ansi", true},
        {"sub\\x.txt", "Sub/X.TXT", true},
        {"SUB/new.txt", "Sub/new.txt", false},
        {"New.Txt", "New.Txt", false},         // nothing matches: created as spelled
        {"readme.txt  ", "README.TXT", true},  // trailing blanks are padding
        {"sub\\..\\b.ans", "b.ans", true},
        {".\\b.ans", "b.ans", true},
        {"sub", "Sub", true},
        {"CAF\x82.ANS", "caf\u00E9.ans", true},  // code page 437 names meet UTF-8 host names
        {"\x82t\x82.txt", "\u00E9t\u00E9.txt", false},
    };
    for (const Case& c : cases) {
        pc::dos::Resolved r;
        ASSERT_EQ(pc::dos::resolve(c.dos, true, r), Error::None) << c.dos;
        EXPECT_EQ(r.host_path, c.host) << c.dos;
        EXPECT_EQ(r.exists, c.exists) << c.dos;
        EXPECT_FALSE(r.is_device) << c.dos;
    }
    pc::dos::Resolved r;
    EXPECT_EQ(pc::dos::resolve("nosuch\\x.txt", true, r), Error::PathNotFound);
    EXPECT_EQ(pc::dos::resolve("readme.txt\\x", true, r), Error::PathNotFound);
    EXPECT_EQ(pc::dos::resolve("", true, r), Error::FileNotFound);
}

TEST_F(DosDir, ConfinementKeepsPathsInsideTheCurrentDirectory) {
    put("b.ans");
    fs::create_directory("sub");
    fs::create_symlink("../outside.txt", "file-out");
    fs::create_symlink("..", "dir-out");
    fs::create_symlink("../nothing-yet", "dangling-out");
    fs::create_symlink("b.ans", "file-in");
    fs::create_symlink("sub", "dir-in");
    // work2 starts with this directory's name but lies beside it.
    put(root_ / "work2/out.txt");
    fs::create_symlink("../work2/out.txt", "file-beside");
    fs::create_symlink("../work2", "dir-beside");

    for (const char* p :
         {"/etc/passwd", "\\x.txt", "C:x.txt", "c:\\x.txt", "..", "..\\x", "../outside.txt", "sub/../../x",
          "a/../../x", "file-out", "dir-out\\x", "dir-out/outside.txt", "dangling-out",
          "sub\\..\\..\\work\\b.ans", "file-beside", "dir-beside\\out.txt", "dir-beside\\new.txt"}) {
        pc::dos::Resolved r;
        EXPECT_EQ(pc::dos::resolve(p, true, r), Error::AccessDenied) << p;
    }
    for (const char* p : {"file-in", "dir-in\\new.txt", "sub/../b.ans", "a/../b.ans"}) {
        pc::dos::Resolved r;
        EXPECT_EQ(pc::dos::resolve(p, true, r), Error::None) << p;
    }

    // Without confinement paths are used as given.
    pc::dos::Resolved r;
    ASSERT_EQ(pc::dos::resolve("..\\OUTSIDE.TXT", false, r), Error::None);
    EXPECT_EQ(r.host_path, "../outside.txt");
    EXPECT_TRUE(r.exists);
    ASSERT_EQ(pc::dos::resolve("dir-out/outside.txt", false, r), Error::None);
    EXPECT_TRUE(r.exists);
    EXPECT_EQ(pc::dos::resolve("D:x.txt", false, r), Error::InvalidDrive);
    ASSERT_EQ(pc::dos::resolve("\\", false, r), Error::None);
    EXPECT_EQ(r.host_path, "/");

    // Run from the root, everything lies inside.
    test_support::CurrentDir top("/");
    EXPECT_EQ(pc::dos::resolve("etc\\passwd", true, r), Error::None);
    EXPECT_TRUE(r.exists);
}

TEST_F(DosDir, SearchesLeaveOutLinksLeadingOutOfTheirDirectory) {
    put("b.ans");
    fs::create_directory("sub");
    put("sub/in.ans");
    fs::create_symlink("../outside.txt", "file-out.ans");
    fs::create_symlink("/etc/passwd", "passwd.ans");
    fs::create_symlink("b.ans", "file-in.ans");
    fs::create_symlink("../b.ans", "sub/up.ans");  // out of sub, though inside here
    fs::create_symlink("in.ans", "sub/same.ans");
    put(root_ / "work2/x.ans");  // beside here, its name starting with this one's
    fs::create_symlink("../work2/x.ans", "beside.ans");
    fs::create_symlink("../work2", "beside");
    EXPECT_EQ(names("*.ANS", 0), (std::vector<std::string>{"B.ANS", "FILE-IN.ANS"}));
    EXPECT_EQ(names("*", pc::dos::kDirectory), (std::vector<std::string>{"SUB"}));
    EXPECT_EQ(names("SUB\\*.ANS", 0), (std::vector<std::string>{"IN.ANS", "SAME.ANS"}));
}

TEST_F(DosDir, AKeptListingFollowsChangesToTheDirectory) {
    put("one.ans");
    put("long name one.ans");
    // A directory changed just before it is listed is listed again each time;
    // wait until this one's listing can be kept.
    usleep(300 * 1000);
    pc::dos::Resolved r;
    ASSERT_EQ(pc::dos::resolve("LONGNA~1.ANS", true, r), Error::None);
    EXPECT_EQ(r.host_path, "long name one.ans");

    put("two.ans");
    fs::rename("long name one.ans", "long name zwei.ans");
    put("long name aaa.ans");
    ASSERT_EQ(pc::dos::resolve("TWO.ANS", true, r), Error::None);
    EXPECT_TRUE(r.exists);
    // ~1 went with the old name; the two new names get fresh numbers.
    ASSERT_EQ(pc::dos::resolve("LONGNA~1.ANS", true, r), Error::None);
    EXPECT_FALSE(r.exists);
    ASSERT_EQ(pc::dos::resolve("LONGNA~2.ANS", true, r), Error::None);
    EXPECT_EQ(r.host_path, "long name aaa.ans");
    ASSERT_EQ(pc::dos::resolve("LONGNA~3.ANS", true, r), Error::None);
    EXPECT_EQ(r.host_path, "long name zwei.ans");
    EXPECT_EQ(names("*.ANS", 0),
              (std::vector<std::string>{"LONGNA~2.ANS", "LONGNA~3.ANS", "ONE.ANS", "TWO.ANS"}));
    fs::remove("one.ans");
    EXPECT_EQ(names("O*.ANS", 0), std::vector<std::string>{});
}

TEST_F(DosDir, AShortNameStaysWithItsFileForTheRun) {
    // Each case lists LONGNAMEA.VOR and LONGNAMEB.VOR (~1 and ~2), changes
    // the directory, and says what each name then opens ("" for nothing).
    struct Case {
        const char* what;
        std::vector<std::string> change;  // "-name" deletes, "+name" makes, "a>b" renames, "?" lists
        std::vector<std::pair<std::string, std::string>> opens;
        std::vector<std::string> listed;
    };
    const Case cases[] = {
        {"delete A",
         {"-longnamea.vor"},
         {{"LONGNA~1.VOR", ""}, {"LONGNA~2.VOR", "longnameb.vor"}},
         {"LONGNA~2.VOR"}},
        {"delete A, make C",
         {"-longnamea.vor", "+longnamec.vor"},
         {{"LONGNA~1.VOR", ""}, {"LONGNA~3.VOR", "longnamec.vor"}},
         {"LONGNA~2.VOR", "LONGNA~3.VOR"}},
        {"delete A, list, make C",
         {"-longnamea.vor", "?", "+longnamec.vor"},
         {{"LONGNA~1.VOR", ""}, {"LONGNA~3.VOR", "longnamec.vor"}},
         {"LONGNA~2.VOR", "LONGNA~3.VOR"}},
        {"rename A",
         {"longnamea.vor>longnamez.vor"},
         {{"LONGNA~1.VOR", ""}, {"LONGNA~3.VOR", "longnamez.vor"}},
         {"LONGNA~2.VOR", "LONGNA~3.VOR"}},
        {"A made again",
         {"-longnamea.vor", "?", "+longnamea.vor"},
         {{"LONGNA~1.VOR", "longnamea.vor"}},
         {"LONGNA~1.VOR", "LONGNA~2.VOR"}},
        {"A made again after another change",
         {"-longnamea.vor", "?", "+longnamec.vor", "?", "+longnamea.vor"},
         {{"LONGNA~1.VOR", "longnamea.vor"}, {"LONGNA~3.VOR", "longnamec.vor"}},
         {"LONGNA~1.VOR", "LONGNA~2.VOR", "LONGNA~3.VOR"}},
        {"a file spelled like B's alias",
         {"+LONGNA~2.VOR"},
         {{"LONGNA~2.VOR", "longnameb.vor"}, {"LONGNA~3.VOR", "LONGNA~2.VOR"}},
         {"LONGNA~3.VOR", "LONGNA~1.VOR", "LONGNA~2.VOR"}},
        {"a file spelled like A's alias after A",
         {"-longnamea.vor", "?", "+LONGNA~1.VOR"},
         {{"LONGNA~1.VOR", "LONGNA~1.VOR"}},
         {"LONGNA~1.VOR", "LONGNA~2.VOR"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string d = "case" + std::to_string(n++);
        put(d + "/longnamea.vor", "A");
        put(d + "/longnameb.vor", "B");
        ASSERT_EQ(names(d + "\\*.VOR", 0), (std::vector<std::string>{"LONGNA~1.VOR", "LONGNA~2.VOR"}));
        for (const std::string& ch : c.change) {
            if (ch == "?") names(d + "\\*.VOR", 0);
            else if (ch[0] == '-') fs::remove(d + "/" + ch.substr(1));
            else if (ch[0] == '+') put(d + "/" + ch.substr(1), "new");
            else fs::rename(d + "/" + ch.substr(0, ch.find('>')), d + "/" + ch.substr(ch.find('>') + 1));
        }
        for (const auto& [dos, host] : c.opens) {
            pc::dos::Resolved r;
            ASSERT_EQ(pc::dos::resolve(d + "\\" + dos, true, r), Error::None) << dos;
            EXPECT_EQ(r.exists, !host.empty()) << dos;
            if (!host.empty()) {
                EXPECT_EQ(r.host_path, d + "/" + host) << dos;
            }
        }
        EXPECT_EQ(names(d + "\\*.VOR", 0), c.listed);
    }
}

TEST_F(DosDir, DeviceNamesWinOverFiles) {
    put("nul.txt", "not the device");
    put("cons");
    struct Case {
        const char* dos;
        const char* device;
    };
    const Case cases[] = {
        {"NUL", "NUL"},     {"nul.txt", "NUL"}, {"con", "CON"},     {"sub\\..\\Prn", "PRN"},
        {"AUX.ANS", "AUX"}, {"COM1", "COM1"},   {"lpt3.x", "LPT3"}, {"NUL  ", "NUL"},
        {"CONS", ""},       {"COM5", ""},       {"NULL.TXT", ""},   {"XNUL", ""},
    };
    for (const Case& c : cases) {
        pc::dos::Resolved r;
        ASSERT_EQ(pc::dos::resolve(c.dos, true, r), Error::None) << c.dos;
        EXPECT_EQ(r.is_device, *c.device != 0) << c.dos;
        EXPECT_EQ(r.device, c.device) << c.dos;
    }
    pc::dos::Resolved r;
    EXPECT_EQ(pc::dos::resolve("nosuch\\NUL", true, r), Error::PathNotFound);
    EXPECT_EQ(pc::dos::resolve("..\\NUL", true, r), Error::AccessDenied);
}

TEST(DosErrno, MapsToDosErrors) {
    struct Case {
        int e;
        Error dos;
    };
    const Case cases[] = {
        {0, Error::None},
        {ENOENT, Error::FileNotFound},
        {ENOTDIR, Error::PathNotFound},
        {ENAMETOOLONG, Error::PathNotFound},
        {ELOOP, Error::PathNotFound},
        {EACCES, Error::AccessDenied},
        {EPERM, Error::AccessDenied},
        {EISDIR, Error::AccessDenied},
        {EROFS, Error::WriteProtected},
        {EMFILE, Error::TooManyOpenFiles},
        {ENFILE, Error::TooManyOpenFiles},
        {ENOSPC, Error::DiskFull},
        {EDQUOT, Error::DiskFull},
        {EFBIG, Error::DiskFull},
        {EIO, Error::GeneralFailure},
        {EBADF, Error::InvalidHandle},
        {ENOMEM, Error::InsufficientMemory},
        {EEXIST, Error::FileExists},
        {EBUSY, Error::SharingViolation},
        {ENODEV, Error::NotReady},
        {EPROTO, Error::GeneralFailure},
    };
    for (const Case& c : cases) EXPECT_EQ(pc::dos::from_errno(c.e), c.dos) << c.e;
}

TEST(DosName, RefusesWhatDosRefuses) {
    for (const char* ok : {"A.TXT", "my file.txt", "\xC3\x84.ANS", "a.b.c", "~$!.{}"})
        EXPECT_TRUE(pc::dos::valid_name(ok)) << ok;
    for (const char* bad : {"", "   ", "A*.TXT", "A?.TXT", "A|B", "A<B", "A>B", "A\"B", "A;B", "A,B", "A+B",
                            "A=B", "A[B]", "A:B",
                            "A\x01"
                            "B",
                            "A\x7F"})
        EXPECT_FALSE(pc::dos::valid_name(bad)) << bad;
}

}  // namespace
