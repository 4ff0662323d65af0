#include "artshow/request.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <map>
#include <optional>

#include "art/sauce.h"
#include "artshow/ansi_sys_drawing.h"
#include "artshow/art_file.h"
#include "artshow/key_reader.h"
#include "artshow/png_picture.h"
#include "artshow/text_picture.h"
#include "artshow/usage.h"
#include "artshow/viewer.h"
#include "cli/output_file.h"
#include "cli/quote.h"
#include "pc/cp437.h"

namespace artshow::request {
namespace {

constexpr uint8_t kDrawn = kFiles | kPng | kRecord | kGallery;
// And what the text of a drawing takes.
constexpr uint8_t kRead = kDrawn | kText;

// Which runs each option is part of; given in another run it is a usage
// error. `not_with`: an option it does not go together with in any run.
struct Rule {
    std::string_view option;
    uint8_t goes_with;
    std::string_view not_with;
};
// clang-format off
constexpr auto kRules = std::to_array<Rule>({
    // option        goes with                  not with
    {"--png",        kPng,                      ""},
    {"--record",     kRecord,                   ""},
    {"--info",       kInfo,                     ""},
    {"--gallery",    kGallery,                  ""},
    {"--screen",     kPng,                      ""},
    {"--hold",       kRecord,                   ""},
    {"--mode",       kRead,                     ""},
    {"--speed",      kFiles | kRecord,          "--baud"},
    {"--baud",       kFiles | kRecord,          ""},
    {"--ice",        kViewer | kRead,           ""},
    {"--sauce",      kRead,                     ""},
    {"--ansi-sys",   kRead,                     "--canvas"},
    {"--canvas",     kRead,                     ""},
    {"--text",       kText,                     ""},
    {"--truecolor",  kText,                     ""},
    {"--aspect",     kDrawn,                    ""},
    {"--window",     kViewer | kFiles,          ""},
    {"--scale",      kViewer | kFiles,          ""},
    {"--mask",       kViewer,                   ""},
});
// clang-format on

constexpr const Rule* rule_of(std::string_view option) {
    for (const Rule& r : kRules)
        if (r.option == option) return &r;
    return nullptr;
}
constexpr bool every_option_has_its_rule() {
    for (const auto& o : kOptions)
        if (!rule_of(o.name)) return false;
    return kRules.size() == kOptions.size();
}
static_assert(every_option_has_its_rule(), "each option of artshow's table needs its row here");

// How a "goes with" list names each run.
constexpr auto kRunNames = std::to_array<std::pair<Run, std::string_view>>({
    {kPng, "--png"},
    {kRecord, "--record"},
    {kGallery, "--gallery"},
    {kText, "--text"},
    {kFiles, "FILEs"},
});

// The numbers options take, each range from the table it counts.
struct Number {
    std::string_view option;
    std::string_view takes;  // for the message: "--speed takes a speed level, 0 to 4"
    uint64_t lo, hi;         // in units of 10^-places
    unsigned places;
};
// clang-format off
constexpr auto kNumbers = std::to_array<Number>({
    // option     takes                             from  to                         places
    {"--mode",    "a mode table entry",             0,    video::kModeCount - 1,     0},
    {"--speed",   "a speed level",                  0,    viewer::kSpeedLevels - 1,  0},
    {"--baud",    "a line speed in bits a second",  1,    kMaxBaud,                  0},
    {"--hold",    "seconds",                        0,    kMaxHoldUs,                6},
});
// clang-format on

uint64_t power_of_ten(unsigned n) {
    uint64_t p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

// The value of number option `option`, if given and in its range; `error`
// says what is wrong otherwise.
std::optional<uint64_t> number(const cli::command_line::Result& args, std::string_view option,
                               std::string& error) {
    const auto* g = cli::command_line::find(args, option);
    if (!g || !error.empty()) return std::nullopt;
    const Number& n = *std::find_if(kNumbers.begin(), kNumbers.end(),
                                    [&](const Number& row) { return row.option == option; });
    const auto v = cli::command_line::decimal(g->args[0], n.hi, n.places);
    if (v && *v >= n.lo) return v;
    const uint64_t unit = power_of_ten(n.places);
    error = std::string(option) + " takes " + std::string(n.takes) + ", " + std::to_string(n.lo / unit) +
            " to " + std::to_string(n.hi / unit);
    return std::nullopt;
}

// What is wrong with `rule`'s option in `run`: the run to leave out, where
// the option also works without one, else the runs it needs.
std::string goes_with(const Rule& rule, Run run) {
    if (run == kInfo) return "--info goes alone";
    std::string s(rule.option);
    if ((rule.goes_with & kViewer) || run == kPng || run == kRecord || run == kGallery || run == kText) {
        for (const auto& [r, name] : kRunNames)
            if (r == run) return s + " does not go with " + std::string(name);
    }
    std::vector<std::string_view> names;
    for (const auto& [r, name] : kRunNames)
        if (rule.goes_with & r) names.push_back(name);
    s += " goes with ";
    for (size_t i = 0; i < names.size(); ++i)
        s += std::string(i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + std::string(names[i]);
    return s;
}

// --mask MASK as the mask entry would have stored it: letters in upper
// case, at most its 12 characters; a character code page 437 lacks would
// become a '?', a wildcard, and is refused instead.
std::string first_mask(std::string_view given, std::string& mask) {
    mask = pc::cp437_from_utf8(given);
    if (pc::cp437_to_utf8(mask) != given) return "--mask takes characters of code page 437";
    if (mask.size() > viewer::kMaskWidth)
        return "--mask takes at most " + std::to_string(viewer::kMaskWidth) + " characters";
    for (char& c : mask)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return "";
}

// A name with more before `tail` (lower case), in any case.
bool ends_with(std::string_view s, std::string_view tail) {
    if (s.size() <= tail.size()) return false;
    s.remove_prefix(s.size() - tail.size());
    return std::equal(s.begin(), s.end(), tail.begin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

std::string png_files(Request& r) {
    if (r.files.empty()) return "--png needs FILE";
    std::error_code ec;
    r.into_dir = r.out != "-" && std::filesystem::is_directory(r.out, ec);
    if (!r.into_dir && r.files.size() > 1) return "--png OUT takes one FILE; for more, OUT is a directory";
    if (!r.into_dir) return picture::out_error(r);
    // Two pictures of one name: the second would replace the first unseen.
    std::map<std::string, const std::string*> by_path;
    for (const std::string& f : r.files) {
        if (f == "-") return "standard input ('-') has no name to write under " + cli::quote::name(r.out);
        const std::string path = picture::picture_path(r.out, f);
        if (path.empty()) continue;
        const auto [it, fresh] = by_path.emplace(path, &f);
        if (!fresh)
            return shown(r, *it->second) + " and " + shown(r, f) + " would both be written to " +
                   cli::quote::name(path);
    }
    return picture::out_error(r);
}

std::string record_file(Request& r) {
    if (r.out == "-" || ends_with(r.out, ".gif")) r.format = Format::gif;  // "-" as --png writes its picture
    else if (ends_with(r.out, ".cast")) r.format = Format::cast;
    else return "--record writes OUT.gif or OUT.cast, or a GIF to - (standard output)";
    if (r.files.size() != 1) return "--record OUT takes one FILE";
    if (cli::output_file::same_file(r.out, r.files) != std::string::npos)
        return "--record " + picture::shown_out(r.out) + " is the FILE " + shown(r, r.files[0]) + " itself";
    return "";
}

}  // namespace

std::string parse(const cli::command_line::Result& args, Request& r) {
    using cli::command_line::find;
    r.files.assign(args.operands.begin(), args.operands.end());
    const auto* info = find(args, "--info");
    const auto* record = find(args, "--record");
    const auto* png = find(args, "--png");
    const auto* gallery = find(args, "--gallery");
    const auto* text = find(args, "--text");
    std::error_code ec;
    if (info) r.run = kInfo;
    else if (record) r.run = kRecord;
    else if (png) r.run = kPng;
    else if (gallery) r.run = kGallery;
    else if (text) r.run = kText;
    else if (r.files.size() == 1 && std::filesystem::is_directory(r.files[0], ec)) r.dir = r.files[0];
    else if (!r.files.empty()) r.run = kFiles;
    if (r.dir.size()) r.files.clear();

    for (const auto& g : args.given) {
        const Rule& rule = *rule_of(g.name);
        if (!(rule.goes_with & r.run)) return goes_with(rule, r.run);
        if (!rule.not_with.empty() && find(args, rule.not_with))
            return std::string(rule.option) + " and " + std::string(rule.not_with) + " do not go together";
    }

    std::string error;
    Drawing& d = r.drawing;
    if (const auto v = number(args, "--mode", error)) {
        d.mode = uint8_t(*v);
        d.mode_given = true;
    }
    if (const auto v = number(args, "--speed", error)) d.speed = uint8_t(*v);
    if (const auto v = number(args, "--baud", error)) {
        d.baud = uint32_t(*v);
        d.speed = 0;  // the line is the only pace
    }
    if (const auto v = number(args, "--hold", error)) r.hold_us = *v;
    if (!error.empty()) return error;
    d.ice = find(args, "--ice") != nullptr;
    d.sauce = find(args, "--sauce") != nullptr;
    d.ansi_sys = find(args, "--ansi-sys") != nullptr;
    d.aspect = find(args, "--aspect") != nullptr;
    d.canvas = find(args, "--canvas") != nullptr;
    r.truecolor = find(args, "--truecolor") != nullptr;
    r.screen = find(args, "--screen") != nullptr;

    if (const auto* g = find(args, "--mask")) {
        if (std::string e = first_mask(g->args[0], r.mask); !e.empty()) return e;
    }
    if (info) {
        r.info = info->args[0];
        r.files.insert(r.files.begin(), r.info);
    }
    if (png) {
        r.out = png->args[0];
        d.speed = 0;  // a picture is drawn at full speed
        if (std::string e = png_files(r); !e.empty()) return e;
    }
    if (gallery) {
        r.out = gallery->args[0];
        if (r.files.empty()) return "--gallery needs PACK, DIR or FILE";
        if (std::find(r.files.begin(), r.files.end(), "-") != r.files.end())
            return "--gallery takes no standard input ('-'): its pages name their files";
    }
    if (record) {
        r.out = record->args[0];
        if (std::string e = record_file(r); !e.empty()) return e;
    }
    if (text) {
        r.out = text->args[0];
        d.speed = 0;
        if (r.files.size() != 1) return "--text OUT takes one FILE";
        if (std::string e = text_picture::out_error(r); !e.empty()) return e;
    }
    const bool from_stdin = std::find(r.files.begin(), r.files.end(), "-") != r.files.end();
    if (from_stdin && d.sauce && r.run != kFiles) return "--sauce does not go with standard input ('-')";
    return "";
}

std::string shown(const Request& r, const std::string& path) {
    if (path == "-") return "standard input";
    const auto it = r.shown.find(path);
    return cli::quote::name(it == r.shown.end() ? path : it->second);
}

Hints follow_sauce(const Request& r, const std::string& file, Drawing& d, std::string* notes) {
    Hints h;
    art::sauce::Result found;
    auto note = [&](const std::string& s) {
        if (notes) *notes += shown(r, file) + ": " + s + "\n";
    };
    if (!art_file::read_sauce(file, found).empty()) return h;  // the drawing says why
    for (const std::string& p : found.problems) note("SAUCE record damaged: " + p);
    if (!found.record) return h;
    const art::sauce::Record& rec = *found.record;
    if (art::sauce::ice(rec)) d.ice = true;
    if (art::sauce::legacy_aspect(rec)) d.aspect = true;
    h.dots = art::sauce::letter_spacing(rec);
    if (const int w = art::sauce::width(rec); w > 0 && !d.mode_given) {
        d.mode = video::mode_for_columns(w);
        if (video::mode_columns(d.mode) != w)
            note("no screen mode has " + std::to_string(w) + " columns; drawing in mode " +
                 std::to_string(d.mode) + " (" + std::to_string(video::mode_columns(d.mode)) + " columns)");
    }
    const std::pair<const char*, const std::string*> fields[] = {
        {"Title", &rec.title}, {"Author", &rec.author}, {"Group", &rec.group}};
    for (const auto& [key, value] : fields)
        if (!value->empty()) h.text.push_back({key, pc::cp437_to_utf8(*value)});
    return h;
}

ansi::RenderResult draw(video::Video& v, pc::dos::File* in, const Drawing& d) {
    const bool picture = v.scrolled_off != nullptr;
    if (d.ansi_sys && in) {
        video::set_mode(v, d.mode);  // a blank page, the cursor at the top left
        pc::ansi_sys::State driver;
        if (picture && v.keep_rows) {
            driver.scrolled_off = v.scrolled_off;
            driver.scrolled_off_rows = video::kScrolledOffStore;
        }
        ansi::RenderResult drawn;
        drawn.dos_error =
            ansi_sys_drawing::draw(*v.m, driver, *in, {d.speed, d.baud, !picture, v.ctrl_c_ends});
        v.too_tall = driver.store_full;
        if (drawn.dos_error == ansi_sys_drawing::kInterrupted) return {0, "", keys::kCtrlC};
        if (drawn.dos_error != 0 || picture) return drawn;
        return ansi::closing_prompt(v, driver.attr);
    }
    if (!in) return ansi::render(v, "", d.mode, d.speed, {}, d.baud);
    return ansi::render_fd(v, in->fd, d.mode, d.speed, d.baud);
}

}  // namespace artshow::request
