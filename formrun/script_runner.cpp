#include "formrun/script_runner.h"

#include "formrun/line_editor.h"
#include "formrun/runtime/clock.h"
#include "formrun/runtime/console_device.h"

namespace formrun {

namespace {

namespace con = runtime;

constexpr std::string_view kCrLf = "\r\n";
constexpr size_t kBlockBytes = 1024;

// Next byte without taking it; -1 at the end of the script.
Error peek(ScriptReader& r, int& c) {
    c = -1;
    if (r.ended) return Error::None;
    if (r.pos == r.len) {
        size_t got = 0;
        if (Error e = con::read(r.file, r.buf.data(), r.buf.size(), got); e != Error::None) return e;
        r.pos = 0;
        r.len = got;
        if (got == 0) {
            r.ended = true;
            return Error::None;
        }
    }
    const uint8_t b = static_cast<uint8_t>(r.buf[r.pos]);
    if (b == pc::dos::kEndOfFile) {
        r.ended = true;
        return Error::None;
    }
    c = b;
    return Error::None;
}

std::string separator_line() {
    std::string s(51, '\xC4');
    s += '\xDD';
    s += "Coded By:Vantholmere[VoRN]";
    s += '\xDE';
    s += '\xC4';
    return s;
}

bool cut(std::string& buf, std::string_view keyword) {
    if (!buf.starts_with(keyword)) return false;
    buf.erase(0, keyword.size());
    return true;
}

// The art file's bytes go to the console device unchanged, through one
// reused block so any length costs the same memory.
Fault ansi_pass_through(State& s, const std::string& name) {
    con::File art;
    if (Error e = con::open_read(name, true, art); e != Error::None) return {e, kAtAnsi};
    con::ConsoleDevice dev;
    if (Error e = con::open_device("CONS:B", *s.screen, dev); e != Error::None) {
        con::close(art);
        return {e, kAtAnsi};
    }
    uint32_t length = 0;
    Error e = con::length(art, length);
    const int32_t blocks = static_cast<int32_t>(length / kBlockBytes + 1);
    const size_t last = length % kBlockBytes;
    std::array<char, kBlockBytes> block;
    for (int32_t i = 1; i <= blocks && e == Error::None; ++i) {
        size_t got = 0;
        e = con::read(art, block.data(), block.size(), got);
        if (e != Error::None) break;
        if (i == blocks && got > last) got = last;
        con::write(dev, std::string_view(block.data(), got));
    }
    con::close(dev);
    con::close(art);
    if (e != Error::None) return {e, kAtAnsi};
    return {};
}

Fault question(State& s, std::string& buf, con::File& out) {
    int length = round_even(number_field(std::string_view(buf).substr(0, 2)));
    if (length > 80) length = 80;
    buf.erase(0, std::min<size_t>(3, buf.size()));
    const size_t semi = buf.find(';');
    if (semi == std::string::npos) return {Error::IllegalFunctionCall, kAtInput};
    const std::string label = buf.substr(0, semi);
    if (Error e = display_text(s, std::string_view(buf).substr(semi + 1)); e != Error::None)
        return {e, kAtInput};
    std::string answer;
    int ending = 0;
    if (Error e = edit_line(*s.screen, answer, length, ending); e != Error::None) return {e, kAtLineEditor};
    if (Error e = con::write(out, label + answer + std::string(kCrLf)); e != Error::None)
        return {e, kAtOutWrite};
    return {};
}

// Keyword tests on the shrinking buffer; `stop` when "END:" passed.
Fault keyword_line(State& s, std::string& buf, con::File& out, bool& stop) {
    if (cut(buf, "ANSI:")) {
        if (Fault f = ansi_pass_through(s, buf)) return f;
    }
    if (cut(buf, "DISPLAY:")) {
        if (Error e = display_text(s, buf); e != Error::None) return {e, kAtDisplay};
    }
    if (cut(buf, "INPUT:")) {
        if (Fault f = question(s, buf, out)) return f;
    }
    if (cut(buf, "END:")) {
        stop = true;
        return {};
    }
    std::string keyword = "SET1:";
    for (char d = '1'; d <= '9'; ++d) {
        keyword[3] = d;
        if (cut(buf, keyword)) s.set[d - '1'] = buf;
    }
    return {};
}

Fault run_lines(State& s, ScriptReader& r, con::File& out) {
    std::string line;
    for (;;) {
        bool end = false;
        if (Error e = at_end(r, end); e != Error::None) return {e, kAtScriptRead};
        if (end) return {};
        if (Error e = read_line(r, line); e != Error::None) return {e, kAtScriptRead};
        bool stop = false;
        if (Fault f = keyword_line(s, line, out, stop)) return f;
        if (stop) return {};
    }
}

}  // namespace

Error open_script(ScriptReader& r, std::string_view name) {
    r = ScriptReader{};
    return con::open_read(name, false, r.file);
}

Error at_end(ScriptReader& r, bool& end) {
    int c = -1;
    Error e = peek(r, c);
    end = c < 0;
    return e;
}

Error read_line(ScriptReader& r, std::string& line) {
    line.clear();
    int c = -1;
    if (Error e = peek(r, c); e != Error::None) return e;
    if (c < 0) return Error::InputPastEndOfFile;
    for (;;) {
        if (Error e = peek(r, c); e != Error::None) return e;
        if (c < 0) return Error::None;
        ++r.pos;
        if (c == '\r') {
            if (Error e = peek(r, c); e != Error::None) return e;
            if (c == '\n') ++r.pos;
            return Error::None;
        }
        line.push_back(static_cast<char>(c));
    }
}

void close_script(ScriptReader& r) { con::close(r.file); }

Fault run_script(State& s, std::string_view script_name) {
    ScriptReader r;
    if (Error e = open_script(r, script_name); e != Error::None) return {e, kAtScriptOpen};
    std::string title, line2;
    Error e = read_line(r, title);
    if (e == Error::None) e = read_line(r, line2);
    if (e != Error::None) {
        close_script(r);
        return {e, kAtScriptRead};
    }
    if (!line2.starts_with("OUTFILE:")) {
        close_script(r);
        if (Error de = display_text(s, kNoOutfileMessage); de != Error::None) return {de, kAtDisplay};
        return {};
    }
    con::File out;
    // Writing over the script being read would empty it before it is run.
    if (con::names_file(r.file, line2.substr(8))) {
        close_script(r);
        return {Error::FileAlreadyOpen, kAtOutfile};
    }
    if (e = con::create_file(line2.substr(8), out); e != Error::None) {
        close_script(r);
        return {e, kAtOutfile};
    }
    // One clock reading, so a midnight in between cannot pair a new time with an old date.
    const con::Stamp stamp = con::dos_stamp(*s.screen->m);
    Fault f;
    for (const std::string& l :
         {"Application:" + title, "Fill out on:" + stamp.date + " at:" + stamp.time, separator_line()}) {
        if (e = con::write(out, l + std::string(kCrLf)); e != Error::None) {
            f = {e, kAtOutWrite};
            break;
        }
    }
    if (!f) f = run_lines(s, r, out);
    const Error ce = con::close(out);
    close_script(r);
    if (!f && ce != Error::None) f = {ce, kAtOutWrite};
    return f;
}

}  // namespace formrun
