#include "formrun/runtime/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/support.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using formrun::Error;
namespace con = formrun::runtime;

class DosFiles : public test_support::ScratchDir {
protected:
    static std::string read_all(con::File& f) {
        std::string r;
        char buf[4];
        size_t got = 0;
        do {
            EXPECT_EQ(con::read(f, buf, sizeof buf, got), Error::None);
            r.append(buf, got);
        } while (got == sizeof buf);
        return r;
    }
};

TEST_F(DosFiles, OutputFileIsReplacedAndEveryWriteReachesTheDisk) {
    put("answers.txt", "old content that must go");
    con::File f;
    ASSERT_EQ(con::create_file("ANSWERS.TXT", f), Error::None);
    EXPECT_EQ(get("answers.txt"), "");
    ASSERT_EQ(con::write(f, "Name: Ann\r\n"), Error::None);
    EXPECT_EQ(get("answers.txt"), "Name: Ann\r\n");  // before close: a killed run keeps it
    ASSERT_EQ(con::write(f, std::string("\x00\xFF\x1A", 3)), Error::None);
    EXPECT_EQ(con::close(f), Error::None);
    EXPECT_EQ(con::close(f), Error::None);
    EXPECT_EQ(get("answers.txt"), std::string("Name: Ann\r\n\x00\xFF\x1A", 14));
    EXPECT_EQ(con::write(f, "x"), Error::BadFileNameOrNumber);

    ASSERT_EQ(con::create_file("New File.Out", f), Error::None);  // kept as spelled
    con::close(f);
    EXPECT_TRUE(fs::exists("New File.Out"));
}

TEST_F(DosFiles, ReadsThroughAliasesAndCreatesMissingArtFiles) {
    put("Long Art Name.ans", "0123456789");
    con::File f;
    ASSERT_EQ(con::open_read("longar~1.ans", false, f), Error::None);
    uint32_t len = 0;
    ASSERT_EQ(con::length(f, len), Error::None);
    EXPECT_EQ(len, 10u);
    EXPECT_EQ(read_all(f), "0123456789");
    EXPECT_EQ(con::write(f, "x"), Error::BadFileNameOrNumber);  // opened for reading
    con::close(f);

    EXPECT_EQ(con::open_read("missing.ans", false, f), Error::FileNotFound);
    EXPECT_FALSE(fs::exists("missing.ans"));
    ASSERT_EQ(con::open_read("missing.ans", true, f), Error::None);
    ASSERT_EQ(con::length(f, len), Error::None);
    EXPECT_EQ(len, 0u);
    EXPECT_EQ(read_all(f), "");
    con::close(f);
    EXPECT_TRUE(fs::exists("missing.ans"));
}

TEST_F(DosFiles, NamesAreTakenAsDosTookThem) {
    fs::create_directory("sub");
    struct Case {
        const char* name;
        Error error;
        const char* host;  // the file made, when no error
    };
    const Case cases[] = {
        {"LONGFILENAME.TEXT", Error::None, "LONGFILE.TEX"},
        {"ABC.", Error::None, "ABC"},
        {"sub\\LongerName.Text", Error::None, "sub/LongerNa.Tex"},
        {"Out.Txt", Error::None, "Out.Txt"},
        {"A.B.C", Error::BadFileName, ""},
        {".TXT", Error::BadFileName, ""},
        {"SUB\\", Error::BadFileName, ""},
        {"NEW\\", Error::BadFileName, ""},
        {"A|B.TXT", Error::BadFileName, ""},
    };
    for (bool output : {true, false}) {  // OUTFILE and ANSI follow one rule
        for (const Case& c : cases) {
            con::File f;
            EXPECT_EQ(output ? con::create_file(c.name, f) : con::open_read(c.name, true, f), c.error)
                << c.name;
            con::close(f);
            if (*c.host) {
                EXPECT_TRUE(fs::is_regular_file(c.host)) << c.name;
                fs::remove(c.host);
            }
        }
        std::vector<std::string> left;
        for (const auto& e : fs::recursive_directory_iterator(".")) left.push_back(e.path().string());
        EXPECT_EQ(left, std::vector<std::string>{"./sub"});
    }
}

TEST_F(DosFiles, RefusedNamesGiveTheirErrors) {
    fs::create_directory("sub");
    fs::create_symlink("../outside.txt", "link-out");
    fs::create_symlink("../gone.txt", "dangling");
    // work2 starts with this directory's name but lies beside it.
    put(root_ / "work2/out.txt", "beside");
    fs::create_symlink("../work2/out.txt", "beside");
    fs::create_symlink("../work2", "sibdir");
    mkfifo("pipe", 0600);

    const std::string long_name(300, 'x');
    struct Case {
        const char* name;
        Error create, open_existing;
    };
    const Case cases[] = {
        {"../outside.txt", Error::PathFileAccessError, Error::PathFileAccessError},
        {"sub\\..\\..\\outside.txt", Error::PathFileAccessError, Error::PathFileAccessError},
        {"/tmp/x.txt", Error::PathFileAccessError, Error::PathFileAccessError},
        {"C:X.TXT", Error::PathFileAccessError, Error::PathFileAccessError},
        {"link-out", Error::PathFileAccessError, Error::PathFileAccessError},
        {"dangling", Error::PathFileAccessError, Error::PathFileAccessError},
        {"beside", Error::PathFileAccessError, Error::PathFileAccessError},
        {"sibdir\\out.txt", Error::PathFileAccessError, Error::PathFileAccessError},
        {"sibdir\\new.txt", Error::PathFileAccessError, Error::PathFileAccessError},
        {"sub", Error::PathFileAccessError, Error::PathFileAccessError},
        {"pipe", Error::PathFileAccessError, Error::PathFileAccessError},  // must not hang
        {"nosuch\\x.txt", Error::PathNotFound, Error::PathNotFound},
        {"", Error::BadFileName, Error::BadFileName},
        {"a*.txt", Error::BadFileName, Error::BadFileName},
        {"sub\\a?.txt", Error::BadFileName, Error::BadFileName},
        {"a|b", Error::BadFileName, Error::BadFileName},
        {long_name.c_str(), Error::BadFileName, Error::BadFileName},
        {"CON", Error::DeviceIOError, Error::DeviceIOError},
        {"prn.txt", Error::DeviceIOError, Error::DeviceIOError},
        {"AUX", Error::DeviceIOError, Error::DeviceIOError},
        {"COM1", Error::DeviceIOError, Error::DeviceIOError},
    };
    for (const Case& c : cases) {
        con::File f;
        EXPECT_EQ(con::create_file(c.name, f), c.create) << c.name;
        EXPECT_EQ(f.fd, -1) << c.name;
        EXPECT_EQ(con::open_read(c.name, true, f), c.open_existing) << c.name;
        EXPECT_EQ(f.fd, -1) << c.name;
    }
    EXPECT_EQ(get(root_ / "outside.txt"), "secret");
    EXPECT_FALSE(fs::exists(root_ / "gone.txt"));
    EXPECT_EQ(get(root_ / "work2/out.txt"), "beside");
    EXPECT_FALSE(fs::exists(root_ / "work2/new.txt"));
}

TEST_F(DosFiles, ReadOnlyFileCannotBeReplaced) {
    put("ro.txt", "keep");
    chmod("ro.txt", 0444);
    con::File f;
    EXPECT_EQ(con::create_file("ro.txt", f), Error::PathFileAccessError);
    EXPECT_EQ(get("ro.txt"), "keep");
}

TEST_F(DosFiles, NulDiscardsWritesAndReadsEmpty) {
    put("nul.txt", "a file the device hides");
    con::File f;
    ASSERT_EQ(con::create_file("NUL", f), Error::None);
    EXPECT_EQ(con::write(f, "answer\r\n"), Error::None);
    con::close(f);
    ASSERT_EQ(con::open_read("nul.txt", false, f), Error::None);
    uint32_t len = 99;
    EXPECT_EQ(con::length(f, len), Error::None);
    EXPECT_EQ(len, 0u);
    EXPECT_EQ(read_all(f), "");
    con::close(f);
    EXPECT_EQ(get("nul.txt"), "a file the device hides");
}

TEST_F(DosFiles, FullDiskIsReported) {
    if (std::string why = test_support::make_full_device("full"); !why.empty()) GTEST_SKIP() << why;
    con::File f;
    f.fd = ::open("full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(f.fd, 0);
    f.for_write = true;
    EXPECT_EQ(con::write(f, "answer\r\n"), Error::DiskFull);
    EXPECT_EQ(con::write(f, ""), Error::None);
    con::close(f);
}

TEST_F(DosFiles, SearchListsPlainFilesInDirectoryOrder) {
    con::Find find;
    std::string name;
    EXPECT_EQ(con::find_first(find, "*.VRN", name), Error::FileNotFound);

    for (const char* n : {"b.vrn", "A.VRN", "ro.vrn", ".hidden.vrn", "readme.txt", "long script.vrn"})
        put(n, "x");
    chmod("ro.vrn", 0444);
    fs::create_directory("dir.vrn");

    std::vector<std::string> found;
    for (Error e = con::find_first(find, "*.VRN", name); e == Error::None; e = con::find_next(find, name))
        found.push_back(name);
    EXPECT_EQ(found, (std::vector<std::string>{"A.VRN", "B.VRN", "LONGSC~1.VRN", "RO.VRN"}));
    EXPECT_EQ(con::find_next(find, name), Error::FileNotFound);

    // Every name the search gives opens.
    for (const std::string& n : found) {
        con::File f;
        EXPECT_EQ(con::open_read(n, false, f), Error::None) << n;
        con::close(f);
    }
}

TEST(DosErrorReport, EveryDosErrorHasAMessage) {
    for (int d = 1; d < 256; ++d) {
        Error e = formrun::from_dos(static_cast<pc::dos::Error>(d));
        EXPECT_NE(e, Error::None) << d;
        EXPECT_NE(formrun::error_message(e), "Unprintable error") << d;
    }
    EXPECT_EQ(formrun::from_dos(pc::dos::Error::None), Error::None);
}

}  // namespace
