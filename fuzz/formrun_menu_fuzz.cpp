// FORMRUN's discovery and menu over a directory the input fills with scripts
// of any content, under names that match "*.VRN" or nearly do, besides
// empty ones, hidden ones, directories and links. Then the program runs as
// it does from its start, with keys from the input. Checked:
//  - discovery lists the first ten non-empty scripts the search finds, each
//    with its first line as a title of 40 characters, and leaves out links
//    that lead out of the directory and files named like devices;
//  - the menu ends on Enter with the entry the arrows moved to (wrapping at
//    both ends), or on Esc;
// and the chosen script then runs.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formrun/app_menu.h"
#include "formrun/runtime/dos_files.h"
#include "fuzz/formrun_support.h"
#include "fuzz/fuzz_support.h"
#include "pc/dos_dir.h"

namespace {

namespace con = formrun::runtime;
using fuzz::check;

// Names the search finds, and some it must not (hidden, other extensions);
// devices, whose names a directory may hold too.
constexpr auto kNames = std::to_array<std::string_view>({
    "A.VRN",   "b.vrn",       "Quiz.Vrn", "long questionnaire.vrn",
    "C.VRNX",  ".hidden.vrn", "D.TXT",    "VRN",
    "E.VRN ",  "S0.VRN",      "S1.VRN",   "S2.VRN",
    "S3.VRN",  "S4.VRN",      "S5.VRN",   "S6.VRN",
    "S7.VRN",  "S8.VRN",      "S9.VRN",   "\xC3\x84RGER.VRN",
    "NUL.VRN", "con.vrn",     "Aux.Vrn",
});
static_assert(kNames.size() == 23);

// Reads the input front to back; past its end, zeros.
struct Input {
    const uint8_t* data;
    size_t size, at = 0;
    bool more() const { return at < size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    std::string bytes(size_t n) {
        n = std::min(n, size - at);
        std::string s(reinterpret_cast<const char*>(data) + at, n);
        at += n;
        return s;
    }
};

enum Kind { kScript, kEmpty, kDirectory, kLinkIn, kLinkOut };

// One entry: a name byte (a name of the table, or that many bytes and
// ".VRN"), a kind byte, and for a script a length byte and its bytes.
void make(Input& in, const std::vector<std::string>& made) {
    const uint8_t pick = in.byte();
    std::string name = pick < kNames.size() ? std::string(kNames[pick]) : in.bytes(pick % 13) + ".VRN";
    for (char& c : name)
        if (c == '/' || c == '\0') c = '_';
    const uint8_t kind = in.byte();
    switch (kind % 5) {
    case kScript:
    case kEmpty: {
        const std::string body = kind % 5 == kEmpty ? "" : in.bytes(in.byte() * 2u);
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
        if (fd < 0) return;
        const bool ok = write(fd, body.data(), body.size()) == ssize_t(body.size());
        close(fd);
        check(ok);
        break;
    }
    case kDirectory: mkdir(name.c_str(), 0755); break;
    case kLinkIn:
        if (!made.empty()) symlink(made[(kind / 5u) % made.size()].c_str(), name.c_str());
        break;
    case kLinkOut: symlink("../OUTSIDE.VRN", name.c_str()); break;
    }
}

// The title a script's first line gives: up to a CR or a Ctrl-Z, cut or
// padded to 40 places. False when the file holds no line at all.
bool title_of(const std::string& host_path, std::string& title) {
    std::string body;
    const int fd = open(host_path.c_str(), O_RDONLY);
    check(fd >= 0);
    char buf[512];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) body.append(buf, size_t(n));
    close(fd);
    title = body.substr(0, body.find_first_of("\r\x1a"));
    title.resize(formrun::kTitleWidth, ' ');
    return !body.empty() && body[0] != '\x1a';
}

// The report's address of a failed title read.
constexpr uint16_t kAtTitle = 0x0110;

// Discovery against the DOS view of the directory, whose search already
// leaves out links that lead out of it.
void check_discovery(const formrun::ScriptList& list, const formrun::Fault& f) {
    pc::dos::Search s;
    pc::dos::Entry e;
    int listed = 0;
    for (pc::dos::Error err = pc::dos::find_first(s, "*.VRN", 0, e);
         err == pc::dos::Error::None && listed < formrun::kMaxScripts; err = pc::dos::find_next(s, e)) {
        pc::dos::Resolved r;
        check(pc::dos::resolve(e.name, true, r) == pc::dos::Error::None);
        // A host file named like a device is left out: its name would open
        // the device, not the file.
        if (r.is_device) {
            check(!pc::dos::device_name(e.name).empty());
            continue;
        }
        if (e.size == 0) continue;
        std::string title;
        if (!title_of(e.host_path, title)) {
            check(f.error == formrun::Error::InputPastEndOfFile && f.where == kAtTitle);
            return;
        }
        check(list.entries[size_t(listed)].file_name == e.name);
        check(list.entries[size_t(listed)].title == title);
        ++listed;
    }
    check(!f && list.count == listed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::fs::path& base = fuzz::private_dir("formrun_menu_fuzz");
    static const bool entered = [&] {
        fuzz::fs::create_directories(base / "scripts");
        fuzz::write_file(base / "OUTSIDE.VRN", "Outside\r\nOUTFILE:OUT.TXT\r\n");
        fuzz::enter(base / "scripts");
        return true;
    }();
    (void)entered;
    fuzz::check_in(base / "scripts");
    fuzz::empty_dir(base / "scripts");

    // Byte 0 says how many keys follow; then the entries.
    Input in{data, size};
    const std::string keys = in.bytes(in.byte() % 41);
    std::vector<std::string> made;
    for (int n = 0; n < 14 && in.more(); ++n) {
        make(in, made);
        made.clear();
        for (const auto& e : fuzz::fs::directory_iterator(".")) made.push_back(e.path().filename());
    }

    formrun::ScriptList list;
    const formrun::Fault found = formrun::discover(list);
    check(list.count >= 0 && list.count <= formrun::kMaxScripts);
    check_discovery(list, found);

    pc::Machine m;
    host::HeadlessHost host(m);
    fuzz::set_up_host(host);
    for (char k : keys) fuzz::scripted_key(host, uint8_t(k));
    if (found || list.count == 0) {
        host.redirected_io = true;
        try {
            formrun::run(m);  // the error report, or the message that there is no script
        } catch (const pc::InputEnded&) {
        }
        return 0;
    }

    con::Screen screen;
    con::init(screen, m);
    formrun::State state;
    state.screen = &screen;
    formrun::MenuChoice choice = formrun::MenuChoice::Quit;
    int selection = 0;
    try {
        if (formrun::draw_banner(state) != formrun::Error::None) return 0;
        if (formrun::run_menu(state, list, choice, selection)) return 0;
    } catch (const pc::InputEnded&) {
        return 0;  // neither Enter nor Esc came
    }
    // Where the arrows moved the highlight, up to the key that ended the menu
    // (fuzz::scripted_key: 0 Enter, 1 Esc, 5 Up, 6 Down).
    int expected = 1;
    formrun::MenuChoice expected_choice = formrun::MenuChoice::Quit;
    for (char c : keys) {
        const auto k = uint8_t(c);
        if (k >= 0x40) continue;  // a pause or a printable key
        const int special = k % 8;
        if (special == 0) {
            expected_choice = formrun::MenuChoice::Run;
            break;
        }
        if (special == 1) break;
        if (special == 6) expected = expected == list.count ? 1 : expected + 1;
        if (special == 5) expected = expected == 1 ? list.count : expected - 1;
    }
    check(choice == expected_choice);
    if (choice == formrun::MenuChoice::Quit) return 0;
    check(selection == expected);
    fuzz::run_script_reporting(state, host, list.entries[size_t(selection - 1)].file_name);
    fuzz::check(m.cursor_row < 25 && m.cursor_col < 80);
    return 0;
}
