#include "cli/command_line.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "cli/quote.h"

#ifndef VORN_VERSION
#define VORN_VERSION "unknown"
#endif
#ifndef VORN_PACKAGE
#define VORN_PACKAGE "vorn-tools"
#endif

namespace cli::command_line {

namespace {

constexpr auto kStandard = std::to_array<Option>({
    {"--help", "", "show this help and exit (also -h)"},
    {"--version", "", "show the version and exit (also -V)"},
});
static_assert(kStandard.size() == 2);

// The one-letter forms getopt programs are expected to take.
struct Short {
    char letter;
    std::string_view name;
};
constexpr auto kShort = std::to_array<Short>({
    {'h', "--help"},
    {'V', "--version"},
});
static_assert(kShort.size() == 2);

constexpr size_t kColumns = 80;  // --help fits a console line

size_t arg_count(const Option& o) {
    size_t n = 0;
    bool in_word = false;
    for (char c : o.args) {
        if (c != ' ' && !in_word) n++;
        in_word = c != ' ';
    }
    return n;
}

// The name of the k-th argument ("FILE" of "OUT FILE").
std::string arg_name(const Option& o, size_t k) {
    size_t at = 0;
    for (;; --k) {
        at = o.args.find_first_not_of(' ', at);
        const size_t end = std::min(o.args.find(' ', at), o.args.size());
        if (k == 0) return std::string(o.args.substr(at, end - at));
        at = end;
    }
}

const Option* lookup(const Program& p, std::string_view name) {
    for (const auto& table : {std::span<const Option>(kStandard), p.options}) {
        auto it = std::find_if(table.begin(), table.end(), [&](const Option& o) { return o.name == name; });
        if (it != table.end()) return &*it;
    }
    return nullptr;
}

Result fail(std::string error) {
    Result r;
    r.action = Action::usage_error;
    r.error = std::move(error);
    return r;
}

std::string quoted(std::string_view s) { return quote::name(s, quote::Style::always); }

// Each option on its line, its help wrapped at word breaks to stay within
// kColumns, the rest of the help under its first line.
void option_lines(std::string& out, std::span<const Option> table, size_t width) {
    const size_t indent = 2 + width + 2;
    for (const auto& o : table) {
        std::string line = "  " + std::string(o.name);
        if (!o.args.empty()) line += " " + std::string(o.args);
        line.resize(indent, ' ');
        size_t used = 0;  // words on this line
        std::string_view rest = o.help;
        while (!rest.empty()) {
            const size_t end = std::min(rest.find(' '), rest.size());
            const std::string_view word = rest.substr(0, end);
            rest.remove_prefix(std::min(end + 1, rest.size()));
            if (used > 0 && line.size() + 1 + word.size() > kColumns) {
                out += line + "\n";
                line.assign(indent, ' ');
                used = 0;
            }
            if (used > 0) line += ' ';
            line += word;
            ++used;
        }
        out += line + "\n";
    }
}

}  // namespace

Result parse(const Program& p, int argc, const char* const* argv) {
    Result r;
    bool options_ended = false;
    for (int i = 1; i < argc; i++) {
        std::string_view word = argv[i];
        if (options_ended || word == "-" || !word.starts_with("-")) {
            r.operands.push_back(word);
            continue;
        }
        if (word == "--") {
            options_ended = true;
            continue;
        }
        if (!word.starts_with("--")) {
            // Both short options end the parse, so of a bundle ("-hV") the
            // first letter decides.
            const char letter = word[1];
            auto it = std::find_if(kShort.begin(), kShort.end(),
                                   [&](const Short& s) { return s.letter == letter; });
            if (it == kShort.end()) return fail("unknown option " + quoted(word.substr(0, 2)));
            r.action = it->name == "--help" ? Action::help : Action::version;
            return r;
        }
        std::string_view name = word;
        std::vector<std::string_view> args;
        if (auto eq = word.find('='); eq != std::string_view::npos) {
            name = word.substr(0, eq);
            args.push_back(word.substr(eq + 1));
        }
        const Option* o = lookup(p, name);
        if (!o) return fail("unknown option " + quoted(name));
        const size_t wanted = arg_count(*o);
        if (wanted == 0 && !args.empty()) return fail("option " + quoted(name) + " takes no argument");
        while (args.size() < wanted && i + 1 < argc) args.push_back(argv[++i]);
        if (args.size() < wanted) return fail("option " + quoted(name) + " needs " + std::string(o->args));
        // An empty word names no file and is no number ("--png= F", "--png ''").
        for (size_t k = 0; k < args.size(); ++k)
            if (args[k].empty()) return fail("option " + quoted(name) + ": " + arg_name(*o, k) + " is empty");
        if (name == "--help" || name == "--version") {
            r.action = name == "--help" ? Action::help : Action::version;
            return r;
        }
        r.given.push_back({o->name, std::move(args)});
    }
    return r;
}

const Given* find(const Result& r, std::string_view name) {
    auto it = std::find_if(r.given.rbegin(), r.given.rend(), [&](const Given& g) { return g.name == name; });
    return it == r.given.rend() ? nullptr : &*it;
}

std::optional<uint64_t> decimal(std::string_view s, uint64_t max, unsigned places) {
    uint64_t v = 0;
    size_t digits = 0;
    int after_point = -1;  // digits after the '.', once there is one
    for (char c : s) {
        if (c == '.' && after_point < 0 && places > 0 && digits > 0) {
            after_point = 0;
            continue;
        }
        if (c < '0' || c > '9' || after_point == int(places)) return std::nullopt;
        const auto digit = uint64_t(c - '0');
        if (v > (UINT64_MAX - digit) / 10) return std::nullopt;
        v = v * 10 + digit;
        if (v > max) return std::nullopt;
        ++digits;
        if (after_point >= 0) ++after_point;
    }
    if (digits == 0 || after_point == 0) return std::nullopt;
    for (int i = std::max(after_point, 0); i < int(places); ++i) {
        if (v > max / 10) return std::nullopt;
        v *= 10;
    }
    if (v > max) return std::nullopt;
    return v;
}

std::string usage(const Program& p) {
    size_t width = 0;
    for (const auto& table : {std::span<const Option>(kStandard), p.options})
        for (const auto& o : table)
            width = std::max(width, o.name.size() + (o.args.empty() ? 0 : o.args.size() + 1));
    std::string out = "Usage: " + std::string(p.name) + " [OPTION]...";
    if (!p.operands.empty()) out += " " + std::string(p.operands);
    out += "\n";
    out += "\nOptions:\n";
    option_lines(out, p.options, width);
    option_lines(out, kStandard, width);
    return out;
}

std::string help(const Program& p) {
    std::string out = usage(p);
    out.insert(out.find('\n') + 1, std::string(p.summary) + "\n");
    out += "\nKeys:\n" + std::string(p.keys);
    out += "\nThe manual page " + std::string(p.name) + "(1) tells more.\n";
    return out;
}

std::string version(const Program& p) {
    return std::string(p.name) + " (" VORN_PACKAGE ") " VORN_VERSION "\n";
}

int finish(const Program& p, const Result& r, std::FILE* out, std::FILE* err) {
    switch (r.action) {
    case Action::run: return 0;
    case Action::help:
    case Action::version:
        std::fputs((r.action == Action::help ? help(p) : version(p)).c_str(), out);
        // A full disk or a closed pipe is a failure, not a shown help.
        if (std::fflush(out) != 0 || std::ferror(out)) {
            std::fprintf(err, "%.*s: cannot write: %s\n", int(p.name.size()), p.name.data(),
                         std::strerror(errno));
            return exit_code::kCannotWrite;
        }
        return 0;
    case Action::usage_error: return refuse(p, r.error, err);
    }
    return exit_code::kUsage;
}

int refuse(const Program& p, std::string error, std::FILE* err) {
    // The line that is wrong and where to read more, as GNU tools say it: the
    // whole option list would push the line itself off the screen.
    std::fprintf(err, "%.*s: %s\nTry '%.*s --help' for more information.\n", int(p.name.size()),
                 p.name.data(), error.c_str(), int(p.name.size()), p.name.data());
    return exit_code::kUsage;
}

int refuse(const Program& p, std::string error, int code, std::FILE* err) {
    std::fprintf(err, "%.*s: %s\n", int(p.name.size()), p.name.data(), error.c_str());
    return code;
}

}  // namespace cli::command_line
