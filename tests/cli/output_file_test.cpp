// What each kind of OUT becomes, that a discarded or interrupted output
// leaves nothing behind, and Print Screen's free names.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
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

#include "cli/output_file.h"
#include "tests/support/support.h"

namespace {

using test_support::entries;

namespace fs = std::filesystem;
namespace output_file = cli::output_file;

// More than one write's worth, so a reader that is slow to come is waited for.
const std::string kPayload = std::string(200'000, 'x') + "end";

// Writes `bytes` to `path`, then commits (or discards) it. "" or the reason.
std::string put(const std::string& path, const std::string& bytes, bool keep = true) {
    output_file::File f;
    std::string e = output_file::open(f, path);
    if (e.empty()) e = output_file::write_all(f.fd, bytes);
    if (!e.empty()) return e;
    if (keep) return output_file::commit(f);
    output_file::discard(f);
    return "";
}

fs::file_type type_of(const fs::path& p) { return fs::symlink_status(p).type(); }

struct stat stat_of(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st;
}

// The umask the tests run under, so that a new file's mode is neither a
// replaced file's nor what mkstemp gives.
constexpr mode_t kUmask = 002;
constexpr mode_t kNewMode = 0666 & ~kUmask;

// A group that the files do not have unless it was kept: only root may give it.
constexpr gid_t kOtherGroup = 4242;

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
            for (ssize_t n; fd >= 0 && ready(fd) && (n = ::read(fd, buf, sizeof buf)) > 0;)
                got.append(buf, size_t(n));
            if (fd >= 0) ::close(fd);
        });
    }
    std::string take() {
        t.join();
        return got;
    }
};

TEST(OutputFile, PlainFilesAndLinksAreReplacedWholeAndNothingElseIsMade) {
    struct Case {
        const char* what;
        const char* out;
        const char* replaced;  // the file that holds the output afterwards
        const char* made;      // a name the output adds, or ""
        mode_t mode;           // the mode it has afterwards
    } cases[] = {
        {"a plain file", "out.png", "out.png", "", 0600},
        {"a new name", "new.png", "new.png", "new.png", kNewMode},
        {"a link", "link.png", "sub/target.png", "", 0640},
        {"a link to a link", "link2.png", "sub/target.png", "", 0640},
        {"a dangling link", "dangling.png", "sub/none.png", "sub/none.png", kNewMode},
        {"a relative link in a subdirectory", "sub/rel.png", "sub/target.png", "", 0640},
    };
    const mode_t old_umask = ::umask(kUmask);
    const bool root = ::geteuid() == 0;
    for (const bool named : {false, true})
        for (const bool keep : {true, false})
            for (const Case& c : cases) {
                const std::string what = std::string(c.what) + (named ? ", named" : ", unnamed") +
                                         (keep ? " temporary file, committed" : " temporary file, discarded");
                test_support::WorkDir dir;
                dir.write("out.png", "precious");
                dir.write("sub/target.png", "precious");
                fs::create_symlink("sub/target.png", "link.png");
                fs::create_symlink("link.png", "link2.png");
                fs::create_symlink("sub/none.png", "dangling.png");
                fs::create_symlink("target.png", "sub/rel.png");  // sub/target.png
                ::chmod("out.png", 0600);
                ::chmod("sub/target.png", 0640);
                if (root) ::chown("out.png", uid_t(-1), kOtherGroup);
                std::set<std::string> expected = entries(dir.path());
                if (*c.made && keep) expected.insert(c.made);
                output_file::use_named_temp_files(named);
                const std::string e = put(c.out, kPayload, keep);
                output_file::use_named_temp_files(false);
                ASSERT_EQ(e, "") << what;
                EXPECT_EQ(dir.read(c.replaced), keep ? kPayload : *c.made ? "" : "precious") << what;
                if (keep) {
                    EXPECT_EQ(type_of(c.replaced), fs::file_type::regular) << what;
                    EXPECT_EQ(stat_of(c.replaced).st_mode & 07777, c.mode) << what;
                }
                if (root && keep && std::string(c.replaced) == "out.png") {
                    EXPECT_EQ(stat_of(c.replaced).st_gid, kOtherGroup) << what << ": the group is kept";
                }
                EXPECT_EQ(entries(dir.path()), expected) << what << ": nothing but OUT is made or removed";
                for (const char* link : {"link.png", "link2.png", "dangling.png", "sub/rel.png"})
                    EXPECT_EQ(type_of(link), fs::file_type::symlink) << what;
            }
    ::umask(old_umask);
    if (!root) std::printf("[ SKIPPED  ] the group kept: only root may give a file another group\n");
}

// A user replacing a file of a group of theirs that is not their own group:
// the group stays, and with it who may read the file.
TEST(OutputFile, AReplacedFileKeepsTheGroupItsOwnerMayGiveIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "becoming another user needs root";
    constexpr uid_t kUser = 65534;
    constexpr gid_t kOwnGroup = 4243;
    for (const bool named : {false, true}) {
        test_support::TempDir dir;
        dir.write("out.png", "precious");
        const std::string out = dir.path("out.png").string();
        ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
        ASSERT_EQ(::chown(out.c_str(), kUser, kOtherGroup), 0);
        ASSERT_EQ(::chmod(out.c_str(), 0640), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const gid_t groups[] = {kOtherGroup};
            if (::setgroups(1, groups) != 0 || ::setgid(kOwnGroup) != 0 || ::setuid(kUser) != 0) ::_exit(2);
            output_file::use_named_temp_files(named);
            ::_exit(put(out, kPayload).empty() ? 0 : 1);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << named;
        EXPECT_TRUE(dir.read("out.png") == kPayload) << named;
        const struct stat st = stat_of(out);
        EXPECT_EQ(st.st_uid, kUser) << named;
        EXPECT_EQ(st.st_gid, kOtherGroup) << named;
        EXPECT_EQ(st.st_mode & 07777, 0640u) << named;
    }
}

TEST(OutputFile, NodesThatAreNoPlainFileAreWrittenInPlace) {
    struct Case {
        const char* what;
        // Makes the node in the current directory; "" or why it cannot be made.
        std::function<std::string()> make;
        std::function<int()> reader;  // where what is written to the node comes out
        fs::file_type stays;
    };
    int sock = -1;  // the pipe's reading end, or the socket that listens
    const Case cases[] = {
        {"a named pipe",
         [&sock] {
             if (::mkfifo("node", 0600) != 0) return std::string(std::strerror(errno));
             sock = ::open("node", O_RDONLY | O_NONBLOCK);  // open now, so the writer does not wait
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
    for (const Case& c : cases) {
        test_support::WorkDir dir;
        if (std::string why = c.make(); !why.empty()) {
            std::printf("[ SKIPPED  ] %s: %s\n", c.what, why.c_str());
            continue;
        }
        const auto before = entries(dir.path());
        Drain out(c.reader);
        EXPECT_EQ(put("node", kPayload), "") << c.what;
        const std::string got = out.take();
        if (c.stays != fs::file_type::character) {
            EXPECT_TRUE(got == kPayload) << c.what << ": " << got.size() << " bytes";
        }
        EXPECT_EQ(type_of("node"), c.stays) << c.what;
        EXPECT_EQ(entries(dir.path()), before) << c.what;
        if (sock >= 0) ::close(sock), sock = -1;
    }
}

// Standard output, pointed at `fd` while the output is written to "-".
std::string put_to_stdout(int fd, const std::string& bytes) {
    std::fflush(stdout);
    const int saved = ::dup(1);
    ::dup2(fd, 1);
    const std::string e = put("-", bytes);
    ::dup2(saved, 1);
    ::close(saved);
    return e;
}

TEST(OutputFile, DashIsStandardOutputAndATerminalIsRefused) {
    test_support::WorkDir dir;
    const int file = ::open("x.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(file, 0);
    EXPECT_EQ(put_to_stdout(file, kPayload), "");
    EXPECT_NE(::fcntl(file, F_GETFD), -1) << "standard output's file stays open";
    ::close(file);
    EXPECT_TRUE(dir.read("x.out") == kPayload);
    EXPECT_FALSE(dir.exists("-"));

    int master = -1, slave = -1;
    char name[64];
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    EXPECT_NE(put_to_stdout(slave, "x").find("is a terminal"), std::string::npos);
    EXPECT_NE(put(name, "x").find("is a terminal"), std::string::npos);
    pollfd p{master, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 0), 0) << "nothing reached the terminal";
    ::close(slave);
    ::close(master);
    EXPECT_EQ(entries(dir.path()), std::set<std::string>{"x.out"});
    EXPECT_NE(put(".", "x").find("Is a directory"), std::string::npos);
    EXPECT_NE(put("", "x"), "");
}

// However many outputs the run has written or is writing, an end signal
// leaves only the files that were there and those it finished, and the run
// dies of the signal (the caller sees 128 + N).
TEST(OutputFile, AnEndingSignalDuringTheWriteLeavesNothingBehind) {
    struct Case {
        const char* what;
        int done;     // outputs committed before: a.png, b.png, ...
        int writing;  // outputs being written when the signal comes
    };
    const Case cases[] = {
        {"one being written", 0, 1},
        {"the second, the first written", 1, 1},
        {"two at once", 0, 2},
    };
    for (const bool named : {false, true})
        for (const Case& c : cases)
            for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
                test_support::TempDir dir;
                dir.write("out.png", "precious");
                std::set<std::string> keep{"out.png"};
                for (int i = 0; i < c.done; ++i) keep.insert(std::string(1, char('a' + i)) + ".png");
                const std::string out = dir.path("out.png").string();
                int ready[2];
                ASSERT_EQ(::pipe(ready), 0);
                const pid_t pid = ::fork();
                ASSERT_GE(pid, 0);
                if (pid == 0) {
                    ::close(ready[0]);
                    output_file::use_named_temp_files(named);
                    for (int i = 0; i < c.done; ++i)
                        put(dir.path(std::string(1, char('a' + i)) + ".png").string(), "done");
                    output_file::File f[2];
                    for (int i = 0; i < c.writing; ++i)
                        if (!output_file::open(f[i], out).empty() ||
                            !output_file::write_all(f[i].fd, "half").empty())
                            ::_exit(1);
                    if (::write(ready[1], "w", 1) != 1) ::_exit(1);
                    for (int i = 0; i < 100; ++i) ::usleep(100'000);  // caught writing, for ten seconds
                    ::_exit(0);
                }
                ::close(ready[1]);
                char c1 = 0;
                const bool caught = ::read(ready[0], &c1, 1) == 1;  // or it ended without writing
                ::close(ready[0]);
                ::kill(pid, sig);
                int status = 0;
                ::waitpid(pid, &status, 0);
                const std::string what = std::string(named ? "named" : "unnamed") + " temporary files, " +
                                         c.what + ", " + strsignal(sig);
                EXPECT_TRUE(caught) << what;
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << what << ": status " << status;
                EXPECT_EQ(entries(dir.path()), keep) << what;
                EXPECT_EQ(dir.read("out.png"), "precious") << what;
            }
}

TEST(OutputFile, PrintScreenTakesTheNextFreeNameEitherWay) {
    const mode_t old_umask = ::umask(kUmask);
    for (const bool named : {false, true}) {
        test_support::WorkDir dir;
        output_file::use_named_temp_files(named);
        dir.write("shot-0002.png", "keep");
        std::string names[2];
        for (std::string& name : names) {
            output_file::File f;
            ASSERT_EQ(output_file::open_new(f, "shot-"), "");
            ASSERT_EQ(output_file::write_all(f.fd, kPayload), "");
            EXPECT_EQ(output_file::commit_new(f, "shot-", ".png", name), "");
        }
        output_file::use_named_temp_files(false);
        EXPECT_EQ(names[0], "shot-0001.png");
        EXPECT_EQ(names[1], "shot-0003.png");
        EXPECT_EQ(dir.read("shot-0002.png"), "keep");
        EXPECT_TRUE(dir.read("shot-0003.png") == kPayload);
        EXPECT_EQ(entries(dir.path()),
                  (std::set<std::string>{"shot-0001.png", "shot-0002.png", "shot-0003.png"}));
        EXPECT_EQ(stat_of("shot-0001.png").st_mode & 07777, kNewMode) << named;
    }
    ::umask(old_umask);
}

}  // namespace
