#include "art/sauce.h"

#include <algorithm>
#include <string_view>

#include "pc/cp437.h"

namespace art::sauce {
namespace {

constexpr std::string_view kId = "SAUCE";
constexpr std::string_view kCommentId = "COMNT";

constexpr auto kDataTypes = std::to_array<std::string_view>({
    "None",
    "Character",
    "Bitmap",
    "Vector",
    "Audio",
    "BinaryText",
    "XBin",
    "Archive",
    "Executable",
});
static_assert(kDataTypes.size() == 9);

constexpr auto kCharacterTypes = std::to_array<std::string_view>({
    "ASCII",
    "ANSi",
    "ANSiMation",
    "RIP script",
    "PCBoard",
    "Avatar",
    "HTML",
    "Source",
    "TundraDraw",
});
static_assert(kCharacterTypes.size() == 9);

// Character file types whose TInfo1 and TInfo2 are columns and lines
// (RIP gives pixels; HTML and source give nothing).
constexpr auto kTextGrid = std::to_array<bool>({true, true, true, false, true, true, false, false, true});
static_assert(kTextGrid.size() == kCharacterTypes.size());

std::string_view text_at(std::span<const uint8_t> b, size_t at, size_t n) {
    return {reinterpret_cast<const char*>(b.data()) + at, n};
}

// A space-padded field; some tools pad with zeros instead.
std::string trimmed(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
    return std::string(s);
}

uint16_t word_at(std::span<const uint8_t> b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

bool valid_date(std::string_view d) {
    if (d.size() != 8 || !std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const int month = (d[4] - '0') * 10 + (d[5] - '0'), day = (d[6] - '0') * 10 + (d[7] - '0');
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// Where comment blocks of 1 to 255 lines would start before the record at `end`.
void read_comments(std::span<const uint8_t> b, size_t end, Record& r, std::vector<std::string>& problems) {
    const size_t announced = r.comment_count;
    if (announced == 0) return;
    size_t found = 0;
    for (size_t n = 1; n <= 255; ++n) {
        const size_t block = kCommentId.size() + n * kCommentLineBytes;
        if (block > end) break;
        if (text_at(b, end - block, kCommentId.size()) == kCommentId) {
            found = n;
            if (n == announced) break;
        }
    }
    if (found == 0) {
        const size_t block = kCommentId.size() + announced * kCommentLineBytes;
        problems.push_back(block > end
                               ? "the file is too short for the " + std::to_string(announced) +
                                     " comment lines the record announces"
                               : "the comment block of " + std::to_string(announced) + " lines is missing");
        return;
    }
    if (found != announced)
        problems.push_back("the record announces " + std::to_string(announced) +
                           " comment lines, the block holds " + std::to_string(found));
    const size_t first = end - found * kCommentLineBytes;
    for (size_t i = 0; i < found; ++i)
        r.comments.push_back(trimmed(text_at(b, first + i * kCommentLineBytes, kCommentLineBytes)));
}

}  // namespace

Result parse(std::span<const uint8_t> b) {
    Result res;
    if (b.size() < kRecordBytes || text_at(b, b.size() - kRecordBytes, kId.size()) != kId) {
        // A record whose end is lost: its ID stands in the last 127 bytes.
        const size_t from = b.size() < kRecordBytes ? 0 : b.size() - kRecordBytes + 1;
        const std::string_view tail = text_at(b, from, b.size() - from);
        if (const size_t at = tail.find("SAUCE00"); at != std::string_view::npos)
            res.problems.push_back("the record is cut short: " + std::to_string(tail.size() - at) + " of " +
                                   std::to_string(kRecordBytes) + " bytes");
        return res;
    }
    const size_t end = b.size() - kRecordBytes;
    const std::span<const uint8_t> s = b.subspan(end);
    Record r;
    if (const std::string_view v = text_at(s, 5, 2); v != "00")
        res.problems.push_back("unknown version \"" + pc::cp437_to_utf8(v) + "\"");
    r.title = trimmed(text_at(s, 7, 35));
    r.author = trimmed(text_at(s, 42, 20));
    r.group = trimmed(text_at(s, 62, 20));
    r.date = trimmed(text_at(s, 82, 8));
    r.file_size = uint32_t(s[90]) | uint32_t(s[91]) << 8 | uint32_t(s[92]) << 16 | uint32_t(s[93]) << 24;
    r.data_type = s[94];
    r.file_type = s[95];
    for (size_t i = 0; i < 4; ++i) r.tinfo[i] = word_at(s, 96 + 2 * i);
    r.comment_count = s[104];
    r.flags = s[105];
    // Zero-padded: the name ends at its first zero.
    std::string_view font = text_at(s, 106, 22);
    r.font = trimmed(font.substr(0, font.find('\0')));

    if (!r.date.empty() && !valid_date(r.date)) res.problems.push_back("the date is not CCYYMMDD");
    if (r.data_type >= kDataTypes.size())
        res.problems.push_back("unknown data type " + std::to_string(r.data_type));
    if ((r.flags >> 1 & 3) == 3) res.problems.push_back("the letter spacing bits are both set");
    if ((r.flags >> 3 & 3) == 3) res.problems.push_back("the aspect ratio bits are both set");
    read_comments(b, end, r, res.problems);
    res.record = std::move(r);
    return res;
}

int letter_spacing(const Record& r) {
    switch (r.flags >> 1 & 3) {
    case 1: return 8;
    case 2: return 9;
    default: return 0;
    }
}

int width(const Record& r) {
    if (r.data_type == kCharacter && r.file_type < kTextGrid.size() && kTextGrid[r.file_type])
        return r.tinfo[0];
    if (r.data_type == kBinaryText) return 2 * r.file_type;
    return 0;
}

std::string format(const Record& r) {
    if (r.data_type == kCharacter && r.file_type < kCharacterTypes.size())
        return std::string(kCharacterTypes[r.file_type]);
    if (r.data_type < kDataTypes.size()) return std::string(kDataTypes[r.data_type]);
    return "unknown";
}

int lines(const Record& r) {
    if (r.data_type == kCharacter && r.file_type < kTextGrid.size() && kTextGrid[r.file_type])
        return r.tinfo[1];
    return 0;
}

std::string describe(const Result& res) {
    std::string out;
    auto line = [&](std::string_view label, const std::string& value) {
        out += label;
        out += ':';
        if (!value.empty()) out += std::string(16 - label.size(), ' ') + value;
        out += '\n';
    };
    auto shown = [](const std::string& cp437) { return pc::cp437_to_utf8(cp437); };
    if (!res.record) {
        out = res.problems.empty() ? "no SAUCE record\n"
                                   : "damaged SAUCE record: " + res.problems.front() + "\n";
        return out;
    }
    const Record& r = *res.record;
    line("Title", shown(r.title));
    line("Author", shown(r.author));
    line("Group", shown(r.group));
    line("Date", valid_date(r.date)
                     ? r.date.substr(0, 4) + "-" + r.date.substr(4, 2) + "-" + r.date.substr(6, 2)
                     : shown(r.date));
    const auto number = [](unsigned n) { return std::to_string(n); };
    line("Data type", r.data_type < kDataTypes.size() ? std::string(kDataTypes[r.data_type])
                                                      : "unknown (" + number(r.data_type) + ")");
    const bool character = r.data_type == kCharacter;
    if (character && r.file_type < kCharacterTypes.size())
        line("File type", std::string(kCharacterTypes[r.file_type]));
    else if (r.data_type != kBinaryText) line("File type", number(r.file_type));
    if (const int w = width(r);
        w > 0 || (character && r.file_type < kTextGrid.size() && kTextGrid[r.file_type])) {
        line("Width", w > 0 ? number(unsigned(w)) + " columns" : "not given");
        if (r.data_type != kBinaryText) line("Lines", r.tinfo[1] > 0 ? number(r.tinfo[1]) : "not given");
    } else if (r.data_type != kBinaryText) {
        for (size_t i = 0; i < r.tinfo.size(); ++i)
            if (r.tinfo[i] != 0) line("TInfo" + number(unsigned(i + 1)), number(r.tinfo[i]));
    }
    if (character || r.data_type == kBinaryText) {
        line("iCE colours", ice(r) ? "yes (no blinking)" : "no");
        constexpr auto kSpacing =
            std::to_array<std::string_view>({"not given", "8 dots", "9 dots", "invalid"});
        constexpr auto kAspect =
            std::to_array<std::string_view>({"not given", "legacy (stretched)", "square", "invalid"});
        static_assert(kSpacing.size() == 4 && kAspect.size() == 4);
        line("Letter spacing", std::string(kSpacing[r.flags >> 1 & 3]));
        line("Aspect ratio", std::string(kAspect[r.flags >> 3 & 3]));
        line("Font", r.font.empty() ? "not given" : shown(r.font));
    }
    line("File size", number(r.file_size) + " bytes");
    line("Comments", number(r.comment_count));
    for (const std::string& c : r.comments) out += "  " + shown(c) + "\n";
    for (const std::string& p : res.problems) line("Damaged", p);
    return out;
}

}  // namespace art::sauce
