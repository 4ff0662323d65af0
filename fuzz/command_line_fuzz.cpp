// The command line of both programs: the input split at its NUL bytes into
// words after the program's name, through the parser, the usage texts and
// every function that reads the options (artshow's drawing request, the
// window host's --window and --scale). Then:
//  - the parser decides one action; a usage error says what, on one line
//    (unless it quotes a word with a line end in it), and nothing else does;
//  - each option given is one of the program's, with as many arguments as
//    its table names, and every operand and argument is a piece of a word;
//  - --help, --version and a usage error print what they say they print,
//    where they say, with the exit code they say;
//  - what the option readers refuse they refuse on one line, and a request
//    they take names what its run needs.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "artshow/request.h"
#include "artshow/usage.h"
#include "cli/command_line.h"
#include "formrun/usage.h"
#include "fuzz/fuzz_support.h"
#include "host/window/window_host.h"

namespace {

namespace cl = cli::command_line;
using fuzz::check;

bool one_line(const std::string& s) { return !s.empty() && s.find('\n') == std::string::npos; }

// What `print` writes to two streams, as text.
struct Printed {
    std::string out, err;
    int code = -1;
};

template <class Print>
Printed printed(Print print) {
    Printed p;
    char *out = nullptr, *err = nullptr;
    size_t out_n = 0, err_n = 0;
    std::FILE* o = open_memstream(&out, &out_n);
    std::FILE* e = open_memstream(&err, &err_n);
    if (!o || !e) fuzz::die("open_memstream");
    p.code = print(o, e);
    std::fclose(o);
    std::fclose(e);
    p.out.assign(out, out_n);
    p.err.assign(err, err_n);
    std::free(out);
    std::free(err);
    return p;
}

// Inside one of the words: the parser hands out views, never copies.
bool in_words(std::string_view s, const std::vector<std::string>& words) {
    if (s.empty()) return true;
    for (const std::string& w : words)
        if (s.data() >= w.data() && s.data() + s.size() <= w.data() + w.size()) return true;
    return false;
}

cl::Result parsed(const cl::Program& p, const std::vector<std::string>& words) {
    std::vector<const char*> argv{p.name.data()};
    for (const std::string& w : words) argv.push_back(w.c_str());
    argv.push_back(nullptr);
    const cl::Result r = cl::parse(p, int(argv.size() - 1), argv.data());

    check((r.action == cl::Action::usage_error) == !r.error.empty());
    // One line, unless it quotes a word that holds a line end itself.
    bool line_ends = false;
    for (const std::string& w : words) line_ends = line_ends || w.find('\n') != std::string::npos;
    if (!r.error.empty() && !line_ends) check(one_line(r.error));
    for (const cl::Given& g : r.given) {
        const cl::Option* o = nullptr;
        for (const cl::Option& opt : p.options)
            if (opt.name == g.name) o = &opt;
        if (g.name == "--help" || g.name == "--version") continue;
        check(o != nullptr);
        size_t names = 0;
        for (size_t i = 0; i < o->args.size(); ++i)
            names += o->args[i] != ' ' && (i == 0 || o->args[i - 1] == ' ');
        check(g.args.size() == names);
        for (std::string_view a : g.args) check(in_words(a, words));
        check(cl::find(r, g.name) != nullptr);
    }
    for (std::string_view o : r.operands) check(in_words(o, words));

    const std::string usage = cl::usage(p), help = cl::help(p), version = cl::version(p);
    check(usage.starts_with("Usage: " + std::string(p.name) + " "));
    check(help.starts_with(usage.substr(0, usage.find('\n') + 1)));
    check(one_line(version.substr(0, version.size() - 1)) && version.back() == '\n');
    if (r.action != cl::Action::run) {
        const Printed f = printed([&](std::FILE* o, std::FILE* e) { return cl::finish(p, r, o, e); });
        switch (r.action) {
        case cl::Action::help: check(f.code == 0 && f.out == help && f.err.empty()); break;
        case cl::Action::version: check(f.code == 0 && f.out == version && f.err.empty()); break;
        default:
            check(f.code == cli::exit_code::kUsage && f.out.empty());
            check(f.err.find(r.error) != std::string::npos && f.err.back() == '\n');
            break;
        }
    }
    return r;
}

void refused(const cl::Program& p, const std::string& error, bool line_ends) {
    check(!error.empty() && (line_ends || one_line(error)));
    const Printed f = printed([&](std::FILE*, std::FILE* e) { return cl::refuse(p, error, e); });
    check(f.code == cli::exit_code::kUsage && f.err.find(error) != std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // --png OUT asks whether OUT is a directory: ask in a directory of our own.
    static const fuzz::fs::path& dir = fuzz::work_in_private_dir("command_line_fuzz");
    fuzz::check_in(dir);
    std::vector<std::string> words(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) words.emplace_back();
        else words.back() += char(data[i]);
    }
    if (size == 0) words.clear();
    bool line_ends = false;
    for (const std::string& w : words) line_ends = line_ends || w.find('\n') != std::string::npos;

    const cl::Result a = parsed(artshow::kProgram, words);
    if (a.action == cl::Action::run) {
        host::WindowOptions win;
        if (std::string e = host::window_options(a, win); !e.empty())
            refused(artshow::kProgram, e, line_ends);
        artshow::request::Request r;
        if (std::string e = artshow::request::parse(a, r); !e.empty()) {
            refused(artshow::kProgram, e, line_ends);
        } else {
            using artshow::request::Run;
            // (An empty OUT or --info FILE is refused when it is opened.)
            if (r.run == Run::kPng || r.run == Run::kFiles) check(!r.files.empty());
            if (r.run == Run::kRecord) check(r.files.size() == 1);
            // --info's own FILE is the first of its files.
            if (r.run == Run::kInfo) check(!r.files.empty() && r.files[0] == r.info);
            if (r.run == Run::kGallery) check(!r.files.empty() && !r.out.empty());
            check(r.drawing.mode < artshow::video::kModeCount);
            check(r.hold_us <= artshow::request::kMaxHoldUs && r.drawing.baud <= artshow::request::kMaxBaud);
        }
    }
    const cl::Result f = parsed(formrun::kProgram, words);
    if (f.action == cl::Action::run) {
        host::WindowOptions win;
        if (std::string e = host::window_options(f, win); !e.empty())
            refused(formrun::kProgram, e, line_ends);
    }
    return 0;
}
