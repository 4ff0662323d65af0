#include "artshow/pack_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "cli/quote.h"
#include "cli/run_end.h"

namespace artshow::pack_files {
namespace {

// The art files' extensions, in upper case: what packs hand out beside
// pictures and programs.
// clang-format off
constexpr auto kArtExtensions = std::to_array<std::string_view>({
    "ANS", "ASC", "ICE", "VOR",          // ANSI text
    "BIN", "XB", "ADF", "IDF", "TND",    // cells of character and attribute
    "PCB", "AVT",                        // the boards' own codes
    "DIZ", "NFO", "TXT", "LIT", "DRK",   // the pack's own texts
});
// clang-format on
static_assert(kArtExtensions.size() == 16);

std::string upper(std::string_view s) {
    std::string u(s);
    for (char& c : u) c = char(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

bool is_pack(const std::string& operand) {
    struct stat st;
    if (operand == "-" || ::stat(operand.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return pack::kind_of_file(operand) != pack::Kind::none;
}

// The file of `p` that `name` names: the same path, or the same in other
// letter cases (as DOS named them); -1 when none.
long member(const pack::Pack& p, const std::string& name) {
    for (size_t i = 0; i < p.files.size(); ++i)
        if (p.files[i] == name) return long(i);
    const std::string u = upper(name);
    for (size_t i = 0; i < p.files.size(); ++i)
        if (upper(p.files[i]) == u) return long(i);
    return -1;
}

}  // namespace

bool is_art(std::string_view name) {
    const size_t slash = name.rfind('/');
    const std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
    const size_t dot = base.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    const std::string ext = upper(base.substr(dot + 1));
    return std::find(kArtExtensions.begin(), kArtExtensions.end(), ext) != kArtExtensions.end();
}

Opened::~Opened() {
    for (const pack::Pack& p : packs) pack::remove(p.dir.c_str());
    for (const int slot : slots) cli::run_end::remove(slot);
}

std::string open(std::vector<std::string>& operands, bool viewer, Opened& opened) {
    std::vector<std::string> out;
    for (size_t i = 0; i < operands.size(); ++i) {
        const std::string& given = operands[i];
        if (!is_pack(given)) {
            out.push_back(given);
            continue;
        }
        pack::Pack p;
        if (std::string e = pack::unpack_file(given, p); !e.empty())
            return cli::quote::name(given) + ": " + e;
        opened.packs.push_back(p);
        opened.dirs.push_back(p.dir);
        opened.slots.push_back(
            cli::run_end::add([](void* dir) { pack::remove(static_cast<const std::string*>(dir)->c_str()); },
                              &opened.dirs.back()));
        auto add = [&](size_t f) {
            const std::string path = p.root + "/" + p.files[f];
            opened.shown[path] = given + "/" + p.files[f];
            out.push_back(path);
        };
        if (viewer && operands.size() == 1) {
            opened.shown[p.root] = given;
            out.push_back(p.root);
            continue;
        }
        // The names after it that it holds; the files of an earlier pack
        // are not looked for in a later one.
        size_t named = 0;
        for (long f; i + 1 < operands.size() && (f = member(p, operands[i + 1])) >= 0; ++i, ++named)
            add(size_t(f));
        if (named > 0) continue;
        std::vector<size_t> art;
        for (size_t f = 0; f < p.files.size(); ++f)
            if (is_art(p.files[f])) art.push_back(f);
        std::stable_sort(art.begin(), art.end(),
                         [&](size_t a, size_t b) { return upper(p.files[a]) < upper(p.files[b]); });
        if (art.empty()) return cli::quote::name(given) + ": no art files in the pack";
        for (size_t f : art) add(f);
    }
    operands = std::move(out);
    return "";
}

}  // namespace artshow::pack_files
