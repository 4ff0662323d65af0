// SAUCE records: any bytes as the end of an art file. What --info prints must
// be UTF-8 holding no control character but line ends (C0, DEL and C1 all
// act on some terminal), and reading only the file's end (as --info does)
// must find what the whole file gives.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "art/sauce.h"
#include "fuzz/fuzz_support.h"
#include "pc/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace sauce = art::sauce;
    using fuzz::check;
    const std::span<const uint8_t> bytes(data, size);
    const sauce::Result r = sauce::parse(bytes);
    const std::string text = sauce::describe(r);
    check(!text.empty() && text.back() == '\n');
    const auto shown = pc::utf8_code_points(text);
    check(shown.has_value());
    for (const char32_t c : *shown) check(c == U'\n' || (c >= 0x20 && c != 0x7F && (c < 0x80 || c > 0x9F)));
    if (r.record) {
        // Comments other than the record announces are never passed over in silence.
        const size_t found = r.record->comments.size();
        check(found <= 255 && (found == r.record->comment_count || !r.problems.empty()));
        const int dots = sauce::letter_spacing(*r.record);
        check(dots == 0 || dots == 8 || dots == 9);
        check(sauce::width(*r.record) >= 0);
    } else {
        check(r.problems.size() <= 1);
    }
    if (size > sauce::kMaxTailBytes) {
        const sauce::Result tail = sauce::parse(bytes.last(sauce::kMaxTailBytes));
        check(sauce::describe(tail) == text);
    }
    return 0;
}
