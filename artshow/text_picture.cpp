#include "artshow/text_picture.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "art/picture_text.h"
#include "artshow/png_picture.h"
#include "cli/exit_codes.h"
#include "cli/output_file.h"
#include "cli/quote.h"

namespace artshow::text_picture {
namespace {

bool text_name(std::string_view name) {
    if (name.size() <= 4) return false;
    std::string tail(name.substr(name.size() - 4));
    for (char& c : tail) c = char(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".txt" || tail == ".ans";
}

// A plain file every line of which is as --text writes it: from an SGR
// colour to an SGR 0 and the line end, and nothing after the last line.
// Art does not look so (it ends with its 1Ah or its SAUCE record).
bool holds_text(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    std::string s;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size < (off_t(1) << 30)) {
        s.resize(size_t(st.st_size));
        if (::read(fd, s.data(), s.size()) != ssize_t(s.size())) s.clear();
    }
    ::close(fd);
    if (s.empty()) return false;
    for (size_t at = 0, end; at < s.size(); at = end + 1) {
        end = s.find('\n', at);
        if (end == std::string::npos) return false;  // a last line without its end
        const std::string_view line(s.data() + at, end - at);
        if (line.substr(0, 4) != "\x1b[0;" || line.size() < 8 || line.substr(line.size() - 4) != "\x1b[0m")
            return false;
    }
    return true;
}

// The cells of a drawing (2 bytes a cell) as a picture.
art::Picture picture_of(const host::raster::View& v) {
    art::Picture p;
    p.columns = v.columns;
    p.cells.resize(size_t(v.columns) * size_t(v.rows));
    for (size_t i = 0; i < p.cells.size(); ++i) p.cells[i] = {v.cells[2 * i], v.cells[2 * i + 1]};
    p.ice = v.ice;
    return p;
}

std::string write_text(const std::string& out_path, const std::string& text) {
    cli::output_file::File out;
    std::string e = cli::output_file::open(out, out_path);
    if (e.empty()) e = cli::output_file::write_all(out.fd, text);
    if (e.empty()) return cli::output_file::commit(out);
    cli::output_file::discard(out);
    return e;
}

}  // namespace

std::string out_error(const request::Request& r) {
    if (const size_t i = cli::output_file::same_file(r.out, r.files); i != std::string::npos)
        return "--text " + picture::shown_out(r.out) + " is the FILE " + request::shown(r, r.files[i]) +
               " itself";
    struct stat st {};
    const bool exists = ::stat(r.out.c_str(), &st) == 0;
    if (r.out == "-" || (exists && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) ||
        (text_name(r.out) && (!exists || holds_text(r.out))))
        return "";
    return "--text " + cli::quote::name(r.out) +
           ": OUT is a new name ending in .txt or .ans, a file --text wrote, a device, a pipe or -";
}

int run(const request::Request& r, std::string& error, std::string* notes) {
    auto drawn = std::make_unique<picture::Drawn>();
    int code = 0;
    if (error = picture::draw_file(r, r.files.at(0), *drawn, notes, &code); !error.empty()) return code;
    const std::string text =
        art::picture_text(drawn->picture ? drawn->art.picture : picture_of(drawn->view), r.truecolor);
    if (std::string e = write_text(r.out, text); !e.empty()) {
        error = picture::shown_out(r.out) + ": " + e;
        return cli::exit_code::kNoPicture;
    }
    return 0;
}

}  // namespace artshow::text_picture
