// Names as the programs print them: what `ls --quoting-style=shell-escape`
// shows (coreutils 9.1, C.UTF-8) for the same bytes, so that no byte of a
// name reaches the terminal as a control and a shell reads it back whole.
#include <gtest/gtest.h>

#include <string>

#include "cli/quote.h"

namespace {

using cli::quote::Style;

TEST(Quote, AsGnuToolsShowNames) {
    struct Case {
        std::string name, shown;
    } cases[] = {
        {"A.ANS", "A.ANS"},
        {"NB-NIGHT.VOR", "NB-NIGHT.VOR"},
        {"x%+,-.:]_", "x%+,-.:]_"},
        {"@", "@"},
        {"-", "-"},
        {"", "''"},
        {"a b.ans", "'a b.ans'"},
        {"it's", "\"it's\""},
        {"it's $x", "'it'\\''s $x'"},
        {"a=b", "'a=b'"},
        {"x?", "'x?'"},
        {"a\\b", "'a\\b'"},
        {"!", "'!'"},
        {"~x", "'~x'"},
        {"x~", "x~"},
        {"#a", "'#a'"},
        {"~it's", "\"~it's\""},
        {"a#it's", "'a#it'\\''s'"},
        {"a#", "a#"},
        {"{", "'{'"},
        {"{}", "{}"},
        // Control bytes leave the quotes for $'...', which a terminal shows as text.
        {"\x1b]0;PWNED\a\x1b[2J.ans", "''$'\\033'']0;PWNED'$'\\a\\033''[2J.ans'"},
        {"tab\there", "'tab'$'\\t''here'"},
        {"new\nline", "'new'$'\\n''line'"},
        {"cr\r", "'cr'$'\\r'"},
        {"\x7f", "''$'\\177'"},
        {"\x01x", "''$'\\001''x'"},
        // UTF-8 that prints stays; C1 controls, line separators and bytes of
        // no character are escaped byte by byte.
        {"\xc3\xa9.ans", "\xc3\xa9.ans"},
        {"\xe2\x80\xae", "\xe2\x80\xae"},
        {"\xff.ans", "''$'\\377''.ans'"},
        {"\xc2\x9b"
         "2J",
         "''$'\\302\\233''2J'"},
        {"\xe2\x80\xa8", "''$'\\342\\200\\250'"},
        {"\xe2\x82", "''$'\\342\\202'"},
        {"\xed\xa0\x80", "''$'\\355\\240\\200'"},
        {"\xc0\x80", "''$'\\300\\200'"},
        {"\xe0\xa4\x85", "\xe0\xa4\x85"},                   // U+0905, of three bytes from E0
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},           // U+1F600, of four from F0
        {"\xf3\xb0\x80\x80", "\xf3\xb0\x80\x80"},           // U+F0000, for private use
        {"\xf3\xa0\x80\x80", "''$'\\363\\240\\200\\200'"},  // U+E0000, unassigned
        {"\xe2"
         "A",
         "''$'\\342''A'"},  // a letter ends a sequence cut short
        {"\xe0\x80\x80", "''$'\\340\\200\\200'"},
        {"\xe0\x9f\x80", "''$'\\340\\237\\200'"},  // U+07C0 spelled too long
        {"\xf0\x80\x80\x80", "''$'\\360\\200\\200\\200'"},
        {"\xc3\xa9 b", "'\xc3\xa9 b'"},
        {"\x1b\xc3\xa9", "''$'\\033''\xc3\xa9'"},
        // An apostrophe beside a control byte: ls writes a needless '' in
        // front of these ('''it'\''s'$'\t'); the shell reads both alike.
        {"it's\t", "'it'\\''s'$'\\t'"},
        {"it's\x01", "'it'\\''s'$'\\001'"},
    };
    for (const Case& c : cases) EXPECT_EQ(cli::quote::name(c.name), c.shown) << c.shown;
}

TEST(Quote, AlwaysQuotedWhereAMessageSetsANameApart) {
    EXPECT_EQ(cli::quote::name("A.VRN", Style::always), "'A.VRN'");
    EXPECT_EQ(cli::quote::name("it's", Style::always), "\"it's\"");
    EXPECT_EQ(cli::quote::name("\x1b[2J", Style::always), "''$'\\033''[2J'");
}

}  // namespace
