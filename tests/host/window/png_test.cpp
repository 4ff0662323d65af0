// The PNG writer's output: what each kind of OUT becomes, and that an ending
// signal leaves no temporary file behind.
#include <gtest/gtest.h>

#include <png.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/window/png.h"
#include "pc/rom_font.h"
#include "tests/support/support.h"

namespace {

namespace fs = std::filesystem;
namespace png = pc::png;

// A picture of `rows` rows of "A" in every colour.
struct Picture {
    std::vector<uint8_t> cells;
    pc::raster::View view;
    explicit Picture(int rows) : cells(size_t(rows) * 160) {
        for (size_t i = 0; i < cells.size(); i += 2) cells[i] = 'A', cells[i + 1] = uint8_t(i / 2 % 128);
        view.cells = cells.data();
        view.rows = rows;
        view.font = &pc::rom_font();
    }
};

// Width and height of PNG bytes, 0 x 0 when they are no whole picture.
std::pair<int, int> size_of(const std::string& bytes) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, bytes.data(), bytes.size())) return {0, 0};
    img.format = PNG_FORMAT_GRAY;
    std::vector<uint8_t> px(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, px.data(), 0, nullptr)) return {0, 0};
    return {int(img.width), int(img.height)};
}

std::set<std::string> entries(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir)) names.insert(e.path().lexically_relative(dir).string());
    return names;
}

fs::file_type type_of(const fs::path& p) { return fs::symlink_status(p).type(); }

// Whether `fd` has something to read within ten seconds: a writer that
// never comes fails the test instead of hanging it.
bool ready(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 10'000) == 1;
}

// Everything a descriptor gives until its end, on a thread of its own.
struct Drain {
    std::string got;
    std::thread t;
    explicit Drain(std::function<int()> open_fd) {
        t = std::thread([this, open_fd] {
            const int fd = open_fd();
            char buf[1 << 16];
            for (ssize_t n; fd >= 0 && ready(fd) && (n = ::read(fd, buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
            if (fd >= 0) ::close(fd);
        });
    }
    std::string take() {
        t.join();
        return got;
    }
};

TEST(Png, PlainFilesAndLinksAreReplacedWholeAndNothingElseIsMade) {
    struct Case {
        const char* what;
        const char* out;
        const char* replaced;      // the file that holds the picture afterwards
        const char* made;          // a name the picture adds, or ""
    } cases[] = {
        {"a plain file", "out.png", "out.png", ""},
        {"a new name", "new.png", "new.png", "new.png"},
        {"a link", "link.png", "sub/target.png", ""},
        {"a link to a link", "link2.png", "sub/target.png", ""},
        {"a dangling link", "dangling.png", "sub/none.png", "sub/none.png"},
    };
    const Picture pic(2);
    for (const Case& c : cases) {
        test_support::WorkDir dir;
        dir.write("out.png", "precious");
        dir.write("sub/target.png", "precious");
        fs::create_symlink("sub/target.png", "link.png");
        fs::create_symlink("link.png", "link2.png");
        fs::create_symlink("sub/none.png", "dangling.png");
        std::set<std::string> expected = entries(dir.path());
        if (*c.made) expected.insert(c.made);
        ASSERT_EQ(png::save(pic.view, c.out), "") << c.what;
        EXPECT_EQ(size_of(dir.read(c.replaced)), std::make_pair(720, 32)) << c.what;
        EXPECT_EQ(type_of(c.replaced), fs::file_type::regular) << c.what;
        EXPECT_EQ(entries(dir.path()), expected) << c.what << ": nothing but OUT is made or removed";
        for (const char* link : {"link.png", "link2.png", "dangling.png"})
            EXPECT_EQ(type_of(link), fs::file_type::symlink) << c.what;
    }
}

TEST(Png, NodesThatAreNoPlainFileAreWrittenInPlace) {
    struct Case {
        const char* what;
        // Makes the node in the current directory; "" or why it cannot be made.
        std::function<std::string()> make;
        std::function<int()> reader;  // where what is written to the node comes out
        fs::file_type stays;
    };
    int sock = -1;   // the pipe's reading end, or the socket that listens
    const Case cases[] = {
        {"a named pipe",
         [&sock] {
             if (::mkfifo("node", 0600) != 0) return std::string(std::strerror(errno));
             sock = ::open("node", O_RDONLY | O_NONBLOCK);   // open now, so the writer does not wait
             ::fcntl(sock, F_SETFL, 0);
             return std::string();
         },
         [&sock] { return ::dup(sock); }, fs::file_type::fifo},
        {"a socket",
         [&sock] {
             sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un a{};
             a.sun_family = AF_UNIX;
             std::strcpy(a.sun_path, "node");
             if (::bind(sock, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(sock, 1) != 0)
                 return std::string(std::strerror(errno));
             return std::string();
         },
         [&sock] { return ready(sock) ? ::accept(sock, nullptr, nullptr) : -1; }, fs::file_type::socket},
        {"a character device (/dev/null's numbers)",
         [] {
             if (::mknod("node", S_IFCHR | 0600, makedev(1, 3)) != 0)
                 return std::string("mknod: ") + std::strerror(errno) + " (it needs root)";
             return std::string();
         },
         [] { return -1; }, fs::file_type::character},
    };
    const Picture pic(2);
    for (const Case& c : cases) {
        test_support::WorkDir dir;
        if (std::string why = c.make(); !why.empty()) {
            std::printf("[ SKIPPED  ] %s: %s\n", c.what, why.c_str());
            continue;
        }
        const auto before = entries(dir.path());
        Drain out(c.reader);
        EXPECT_EQ(png::save(pic.view, "node"), "") << c.what;
        const std::string got = out.take();
        if (c.stays != fs::file_type::character) {
            EXPECT_EQ(size_of(got), std::make_pair(720, 32)) << c.what;
        }
        EXPECT_EQ(type_of("node"), c.stays) << c.what;
        EXPECT_EQ(entries(dir.path()), before) << c.what;
        if (sock >= 0) ::close(sock), sock = -1;
    }
}

// Standard output, pointed at `fd` while `save` runs.
std::string save_to_stdout(int fd, const pc::raster::View& v) {
    std::fflush(stdout);
    const int saved = ::dup(1);
    ::dup2(fd, 1);
    const std::string e = png::save(v, "-");
    ::dup2(saved, 1);
    ::close(saved);
    return e;
}

TEST(Png, DashIsStandardOutputAndATerminalIsRefused) {
    test_support::WorkDir dir;
    const Picture pic(2);
    const int file = ::open("x.png", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(file, 0);
    EXPECT_EQ(save_to_stdout(file, pic.view), "");
    ::close(file);
    EXPECT_EQ(size_of(dir.read("x.png")), std::make_pair(720, 32));
    EXPECT_FALSE(dir.exists("-"));

    int master = -1, slave = -1;
    char name[64];
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    EXPECT_NE(save_to_stdout(slave, pic.view).find("is a terminal"), std::string::npos);
    EXPECT_NE(png::save(pic.view, name).find("is a terminal"), std::string::npos);
    pollfd p{master, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 0), 0) << "nothing reached the terminal";
    ::close(slave);
    ::close(master);
    EXPECT_EQ(entries(dir.path()), std::set<std::string>{"x.png"});
    EXPECT_NE(png::save(pic.view, ".").find("Is a directory"), std::string::npos);
}

// Whether `pid` holds a file open in `dir` that has no name there (an
// unnamed one shows as "DIR/#INODE (deleted)") or a named one beside `keep`.
bool writing(pid_t pid, const fs::path& dir, const std::set<std::string>& keep) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        const std::string to = fs::read_symlink(e.path(), ec).string();
        if (to.starts_with(dir.string() + "/#")) return true;
    }
    return entries(dir) != keep;
}

TEST(Png, AnEndingSignalDuringTheWriteLeavesNothingBehind) {
    const Picture pic(40'000);   // long enough to be caught writing
    for (const bool named : {false, true})
        for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
            test_support::TempDir dir;
            dir.write("out.png", "precious");
            const std::set<std::string> keep{"out.png"};
            const std::string out = dir.path("out.png").string();
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                png::use_named_temp_files(named);
                png::save(pic.view, out);
                ::_exit(0);
            }
            bool caught = false;
            for (int i = 0; i < 20'000 && !caught; ++i) {
                caught = writing(pid, dir.path(), keep);
                if (!caught) ::usleep(100);
            }
            ::kill(pid, sig);
            int status = 0;
            ::waitpid(pid, &status, 0);
            const std::string what = std::string(named ? "named" : "unnamed") + " temporary file, " + strsignal(sig);
            EXPECT_TRUE(caught) << what;
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << what;
            EXPECT_EQ(entries(dir.path()), keep) << what;
            EXPECT_EQ(dir.read("out.png"), "precious") << what;
        }
}

TEST(Png, PrintScreenTakesTheNextFreeNameEitherWay) {
    const Picture pic(1);
    for (const bool named : {false, true}) {
        test_support::WorkDir dir;
        png::use_named_temp_files(named);
        dir.write("shot-0002.png", "keep");
        std::string first, second;
        EXPECT_EQ(png::save_new(pic.view, "shot-", first), "");
        EXPECT_EQ(png::save_new(pic.view, "shot-", second), "");
        png::use_named_temp_files(false);
        EXPECT_EQ(first, "shot-0001.png");
        EXPECT_EQ(second, "shot-0003.png");
        EXPECT_EQ(dir.read("shot-0002.png"), "keep");
        EXPECT_EQ(size_of(dir.read("shot-0003.png")), std::make_pair(720, 16));
        EXPECT_EQ(entries(dir.path()), (std::set<std::string>{"shot-0001.png", "shot-0002.png", "shot-0003.png"}));
    }
}

}  // namespace
