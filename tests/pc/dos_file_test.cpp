#include "pc/dos_file.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/support.h"

namespace {

namespace fs = std::filesystem;
using pc::dos::Error;
using pc::dos::Mode;

class DosFile : public test_support::ScratchDir {
protected:
    // A file, one named like a device, a directory and a pipe.
    void put_one_of_each() {
        put("Art.Vor", "art");
        put("con.vor", "a file");
        fs::create_directory("sub");
        ASSERT_EQ(mkfifo("pipe", 0600), 0);
    }
};

std::string read_all(pc::dos::File& f) {
    std::string s(64, '\0');
    size_t got = 0;
    EXPECT_EQ(pc::dos::read(f, s.data(), s.size(), got), Error::None);
    s.resize(got);
    return s;
}

TEST_F(DosFile, OpensPlainFilesAndNamesDevices) {
    put_one_of_each();

    struct Case {
        const char* name;
        bool files_over_devices;
        Error error;
        const char* device;
        const char* content;
    };
    const Case cases[] = {
        {"ART.VOR", false, Error::None, "", "art"},
        {"nope.vor", false, Error::FileNotFound, "", ""},
        {"sub", false, Error::AccessDenied, "", ""},
        {"pipe", false, Error::AccessDenied, "", ""},  // must not wait for a writer
        {"CON.VOR", false, Error::None, "CON", ""},
        {"CON.VOR", true, Error::None, "", "a file"},
        {"NUL", true, Error::None, "NUL", ""},  // no such file: the device
    };
    for (const Case& c : cases) {
        pc::dos::File f;
        EXPECT_EQ(pc::dos::open(c.name, Mode::Read, {.files_over_devices = c.files_over_devices}, f), c.error)
            << c.name;
        EXPECT_EQ(f.device, c.device) << c.name;
        EXPECT_EQ(f.fd >= 0, c.error == Error::None && !*c.device) << c.name;
        if (c.error == Error::None) {
            EXPECT_EQ(read_all(f), c.content) << c.name;
        }
        EXPECT_EQ(pc::dos::close(f), Error::None);
        EXPECT_EQ(f.fd, -1);
    }
}

// A file named on the command line: its host name exactly (no DOS view, so
// no devices and no case folding), told as the host tells it.
TEST_F(DosFile, OpensAHostPathForReadingOnlyWhenItIsAPlainFile) {
    put_one_of_each();
    struct Case {
        const char* path;
        const char* says;
        const char* content;
    };
    for (const Case& c : {
             Case{"Art.Vor", "", "art"}, Case{"./sub/../con.vor", "", "a file"},
             Case{"ART.VOR", "No such file or directory", ""}, Case{"sub", "not a regular file", ""},
             Case{"pipe", "not a regular file", ""},  // must not wait for a writer
         }) {
        pc::dos::File f;
        EXPECT_EQ(pc::dos::open_host_file(c.path, f), c.says) << c.path;
        EXPECT_EQ(f.fd >= 0, !*c.says) << c.path;
        if (!*c.says) {
            EXPECT_EQ(read_all(f), c.content) << c.path;
        }
        EXPECT_EQ(pc::dos::close(f), Error::None);
    }
}

TEST_F(DosFile, AWriteThatDoesNotFitIsTakenBackWhole) {
    pc::dos::File f;
    ASSERT_EQ(pc::dos::open("OUT.TXT", Mode::Create, {.confine = true}, f), Error::None);
    ASSERT_EQ(pc::dos::write(f, "first line\r\n"), Error::None);

    // A file-size limit is a full disk, not the end of the program.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 20;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const Error torn = pc::dos::write(f, "second line\r\n");
    const Error after = pc::dos::write(f, "3rd\r\n");
    setrlimit(RLIMIT_FSIZE, &old);

    EXPECT_EQ(torn, Error::DiskFull);
    EXPECT_EQ(after, Error::None);  // what still fits goes on after the whole lines
    EXPECT_EQ(pc::dos::close(f), Error::None);
    EXPECT_EQ(get("OUT.TXT"), "first line\r\n3rd\r\n");
}

TEST_F(DosFile, TellsWhetherANameIsTheOpenFile) {
    put("script.vrn", "x");
    put("other.vrn", "y");
    fs::create_symlink("script.vrn", "alias.vrn");
    pc::dos::File f;
    ASSERT_EQ(pc::dos::open("SCRIPT.VRN", Mode::Read, {.confine = true}, f), Error::None);
    for (const char* same : {"script.vrn", "Script.Vrn", "alias.vrn", "sub\\..\\SCRIPT.VRN"})
        EXPECT_TRUE(pc::dos::names_open_file(same, {.confine = true}, f)) << same;
    for (const char* other : {"other.vrn", "new.vrn", "NUL", "../outside.txt"})
        EXPECT_FALSE(pc::dos::names_open_file(other, {.confine = true}, f)) << other;
    pc::dos::close(f);
}

}  // namespace
