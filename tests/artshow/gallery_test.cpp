// The web gallery: its pages and pictures, what a hostile file can put into
// a page (nothing but escaped text), and thumbnails shrunk without blending.
#include "artshow/gallery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "artshow/png_picture.h"
#include "tests/artshow/played_gif.h"
#include "tests/support/support.h"

namespace gallery = artshow::gallery;
namespace fs = std::filesystem;

namespace {

std::string sauced(const std::string& art, const std::string& title, const std::string& author,
                   uint16_t columns = 80) {
    std::string f = test_support::with_sauce(art, 0, columns, title);
    std::string a = author;
    a.resize(20, ' ');
    f.replace(f.size() - 128 + 42, 20, a);
    return f;
}

// The gallery of `dir` written to dir/web; its exit code. `recordings`: with
// --recordings, each at most `max_recording` bytes.
int write_gallery(const test_support::TempDir& dir, const std::string& web, bool recordings = false,
                  uint64_t max_recording = artshow::recording::kMaxBytes, std::FILE* err = stderr) {
    artshow::request::Request r;
    r.out = web;
    r.recordings = recordings;
    artshow::art_list::List list;
    EXPECT_EQ(artshow::art_list::collect(r, {dir.path().string() + "/art"}, list), "");
    return gallery::write(r, list, "art", err, max_recording);
}

// The tags and attributes a page may hold: its own, nothing a file brought.
// Attribute values are in double quotes, which escaped text never holds.
bool only_our_markup(const std::string& page, std::string& wrong) {
    static const std::set<std::string> tags = {"!DOCTYPE", "html",  "head", "meta", "style", "title", "body",
                                               "h1",       "h2",    "pre",  "div",  "a",     "img",   "span",
                                               "p",        "table", "tr",   "th",   "td",    "br"};
    static const std::set<std::string> attributes = {"lang",  "charset", "http-equiv", "content",
                                                     "name",  "class",   "href",       "src",
                                                     "width", "height",  "alt",        "title"};
    for (size_t at = 0; (at = page.find('<', at)) != std::string::npos; ++at) {
        const size_t close = page.find('>', at);
        const std::string tag = page.substr(at + 1, close - at - 1);
        wrong = tag;
        size_t i = tag[0] == '/' ? 1 : 0;
        const size_t name_end = std::min(tag.find(' ', i), tag.size());
        if (!tags.count(tag.substr(i, name_end - i))) return false;
        if (tag.starts_with("!DOCTYPE")) continue;
        for (i = name_end; i < tag.size();) {
            while (i < tag.size() && tag[i] == ' ') ++i;
            if (i >= tag.size()) break;
            const size_t eq = tag.find('=', i);
            if (eq == std::string::npos || eq + 1 >= tag.size() || tag[eq + 1] != '"') return false;
            if (!attributes.count(tag.substr(i, eq - i))) return false;
            const size_t end = tag.find('"', eq + 2);
            if (end == std::string::npos) return false;
            i = end + 1;
        }
    }
    return true;
}

TEST(Gallery, TextIsEscapedForHtml) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain", "plain"},
        {"<script>", "&lt;script&gt;"},
        {"a & b", "a &amp; b"},
        {"&lt;", "&amp;lt;"},
        {"\" onload=\"x", "&quot; onload=&quot;x"},
        {"' onfocus='x", "&#39; onfocus=&#39;x"},
    };
    for (const Case& c : cases) EXPECT_EQ(gallery::escaped(c.in), c.out) << c.in;
}

// Hostile names, SAUCE fields and DIZ: each page holds only its own markup,
// and each hostile text is there, escaped.
TEST(Gallery, HostileNamesAndFieldsStayText) {
    test_support::TempDir dir;
    struct Case {
        std::string name, title, author;
    } cases[] = {
        {"<img src=x onerror=alert(1)>.ans", "</title><script>alert(1)</script>", "<b>me</b>"},
        {"\" onmouseover=\"alert(1).ans", "\"><svg onload=alert(1)>", "' autofocus onfocus='x"},
        {"&amp;lt;.ans", "&#60;script&#62;", "&"},
        {"\x1b[31mred.ans", "\x1b]0;title\x07", "<!--"},
    };
    for (const Case& c : cases) dir.write("art/" + c.name, sauced("\x1b[1;31mART", c.title, c.author));
    dir.write("art/FILE_ID.DIZ", "<iframe src=\"http://example.com/\"></iframe> <a href=javascript:x>");
    const std::string web = dir.path("web").string();
    ASSERT_EQ(write_gallery(dir, web), 0);
    std::vector<std::string> pages = {"index.html"};
    for (size_t i = 1; i <= std::size(cases); ++i) pages.push_back("00" + std::to_string(i) + ".html");
    for (const std::string& name : pages) {
        SCOPED_TRACE(name);
        const std::string page = test_support::read_file(dir.path("web") / name);
        ASSERT_FALSE(page.empty());
        std::string wrong;
        EXPECT_TRUE(only_our_markup(page, wrong)) << wrong;
        for (const char c : page) EXPECT_FALSE(c == '\x1b' || c == '\x07') << "a control byte";
    }
    const std::string index = test_support::read_file(dir.path("web") / "index.html");
    EXPECT_NE(index.find("&lt;img src=x onerror=alert(1)&gt;.ans"), std::string::npos) << index;
    EXPECT_NE(index.find("&lt;iframe src=&quot;http"), std::string::npos) << "the DIZ, escaped";
    EXPECT_NE(index.find("&amp;amp;lt;.ans"), std::string::npos);
    EXPECT_EQ(index.find("<script"), std::string::npos);
}

TEST(Gallery, EveryPieceHasItsPagePictureAndThumbnail) {
    test_support::TempDir dir;
    for (int i = 0; i < 12; ++i)
        dir.write("art/P" + std::to_string(i) + ".ANS",
                  "\x1b[1;3" + std::to_string(i % 8) + "mPIECE " + std::to_string(i));
    dir.write("art/WIDE.ANS", sauced(std::string(300, '\xdb'), "wide", "me", 132));
    const std::string web = dir.path("web").string();
    ASSERT_EQ(write_gallery(dir, web), 0);
    // Each piece's picture is the one --png --canvas --sauce draws of it, whichever core drew it.
    artshow::request::Request r;
    r.drawing.sauce = true;
    r.drawing.canvas = true;
    r.drawing.speed = 0;
    const std::vector<std::string> names = {"P0.ANS", "P1.ANS", "P10.ANS", "P11.ANS", "P2.ANS",
                                            "P3.ANS", "P4.ANS", "P5.ANS",  "P6.ANS",  "P7.ANS",
                                            "P8.ANS", "P9.ANS", "WIDE.ANS"};
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        char num[24];
        std::snprintf(num, sizeof num, "%03zu", i + 1);
        const std::string alone = dir.path(std::string("alone") + num + ".png").string();
        std::string error;
        ASSERT_EQ(artshow::picture::run(r, dir.path("art/" + names[i]).string(), alone, error), 0) << error;
        const test_support::Pixels want = test_support::read_png(alone);
        EXPECT_EQ(test_support::read_png(dir.path("web") / "img" / (std::string(num) + ".png")), want);
        const test_support::Pixels thumb =
            test_support::read_png(dir.path("web") / "img" / (std::string(num) + "-t.png"));
        EXPECT_GT(thumb.width, 0);
        EXPECT_LE(thumb.width, 360);
        // Shrunk, never blended: every pixel is the picture's at k times its place.
        const int k = want.width / thumb.width;
        for (int y = 0; y < thumb.height; ++y)
            for (int x = 0; x < thumb.width; ++x)
                ASSERT_EQ(thumb.pixels[size_t(y) * thumb.width + x],
                          want.pixels[size_t(y) * k * want.width + x * k])
                    << x << "," << y;
        EXPECT_TRUE(fs::exists(dir.path("web") / (std::string(num) + ".html")));
    }
}

// --recordings: each page shows the GIF of its drawing at speed 1, which
// ends on the screen --png --screen draws.
TEST(Gallery, RecordingsAreTheDrawingsAtSpeedOne) {
    test_support::TempDir dir;
    // At 1 ms a cell: some frames apart.
    dir.write("art/A.ANS", "\x1b[1;31m" + std::string(100, 'R') + "\r\n\x1b[44m" + std::string(100, 'b'));
    dir.write("art/B.ANS", "\x1b[2;5H\x1b[32mshort");
    const std::string web = dir.path("web").string();
    ASSERT_EQ(write_gallery(dir, web, true), 0);
    artshow::request::Request r;
    r.screen = true;
    r.drawing.speed = 0;
    const char* names[] = {"A.ANS", "B.ANS"};
    for (size_t i = 0; i < std::size(names); ++i) {
        SCOPED_TRACE(names[i]);
        const std::string num = "00" + std::to_string(i + 1);
        const std::string screen = dir.path(num + "-screen.png").string();
        std::string error;
        ASSERT_EQ(artshow::picture::run(r, dir.path(std::string("art/") + names[i]).string(), screen, error),
                  0)
            << error;
        const test_support::Pixels want = test_support::read_png(screen);
        const Played p = play((dir.path("web") / "img" / (num + ".gif")).string());
        ASSERT_FALSE(p.canvases.empty()) << "no GIF";
        // The very GIF --record --speed 1 makes.
        artshow::request::Request rec;
        rec.run = artshow::request::kRecord;
        rec.files = {dir.path(std::string("art/") + names[i]).string()};
        rec.out = dir.path(num + "-alone.gif").string();
        ASSERT_EQ(artshow::recording::run(rec, error), 0) << error;
        EXPECT_EQ(test_support::read_file(dir.path("web") / "img" / (num + ".gif")),
                  test_support::read_file(rec.out));
        if (i == 0) {
            EXPECT_GT(p.canvases.size(), 1u) << "drawn, not shown whole";
        }
        EXPECT_EQ(p.width, want.width);
        EXPECT_EQ(p.height, want.height);
        EXPECT_EQ(p.canvases.back(), want.pixels);
        EXPECT_NE(
            test_support::read_file(dir.path("web") / (num + ".html")).find("src=\"img/" + num + ".gif\""),
            std::string::npos);
    }
    // Without --recordings there are none.
    ASSERT_EQ(write_gallery(dir, dir.path("plain").string()), 0);
    EXPECT_FALSE(fs::exists(dir.path("plain/img/001.gif")));
    EXPECT_EQ(test_support::read_file(dir.path("plain/001.html")).find(".gif"), std::string::npos);
}

// A recording past its bound is named and fails the run; the others, and
// every picture and page, are still written.
TEST(Gallery, ARecordingPastItsBoundFailsTheRun) {
    test_support::TempDir dir;
    dir.write("art/A.ANS", "a");
    std::string big;
    for (int i = 0; i < 40; ++i) big += "\x1b[3" + std::to_string(i % 8) + "m" + std::string(80, '\xdb');
    dir.write("art/BIG.ANS", big);
    std::FILE* err = std::tmpfile();
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(write_gallery(dir, dir.path("web").string(), true, 20000, err), 73);
    std::rewind(err);
    char said[512] = {};
    std::fread(said, 1, sizeof said - 1, err);
    std::fclose(err);
    EXPECT_NE(std::string(said).find("BIG.ANS"), std::string::npos) << said;
    EXPECT_EQ(std::string(said).find("A.ANS"), std::string::npos) << said;
    EXPECT_TRUE(fs::exists(dir.path("web/img/001.gif")));
    EXPECT_FALSE(fs::exists(dir.path("web/img/002.gif")));
    EXPECT_TRUE(fs::exists(dir.path("web/img/002.png")));
    EXPECT_EQ(test_support::read_file(dir.path("web/002.html")).find(".gif"), std::string::npos);
    EXPECT_TRUE(fs::exists(dir.path("web/index.html")));
}

// Above the grid: a folder's FILE_ID.ANS drawn instead of its DIZ's text,
// else the DIZ's text; then each NFO drawn, none of them a piece.
TEST(Gallery, FileIdAnsAndNfoAreDrawnAtTheTop) {
    struct Case {
        std::vector<std::string> files;  // beside A.ANS
        std::vector<std::string> top;    // the index's pictures above the grid, in order
        bool diz_text;
    } cases[] = {
        {{"FILE_ID.DIZ", "FILE_ID.ANS", "<b>onload=x.nfo"}, {"FILE_ID.ANS", "<b>onload=x.nfo"}, false},
        {{"file_id.diz", "file_id.ans"}, {"file_id.ans"}, false},
        {{"FILE_ID.DIZ", "GROUP.NFO"}, {"GROUP.NFO"}, true},
        {{"FILE_ID.DIZ"}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files[0] + " +" + std::to_string(c.files.size() - 1));
        test_support::TempDir dir;
        dir.write("art/A.ANS", "\x1b[1;31mthe piece");
        for (const std::string& f : c.files)
            dir.write("art/" + f, "\x1b[1;3" + std::to_string(f.size() % 7 + 1) + "m" + f);
        ASSERT_EQ(write_gallery(dir, dir.path("web").string()), 0);
        const std::string index = test_support::read_file(dir.path("web/index.html"));
        std::string wrong;
        EXPECT_TRUE(only_our_markup(index, wrong)) << wrong;
        EXPECT_EQ(index.find("<pre") != std::string::npos, c.diz_text) << index;
        artshow::request::Request r;
        r.drawing.sauce = true;
        r.drawing.canvas = true;
        r.drawing.speed = 0;
        size_t at = 0;
        for (size_t t = 0; t < c.top.size(); ++t) {
            SCOPED_TRACE(c.top[t]);
            const std::string src = "src=\"img/top-" + std::to_string(t + 1) + ".png\"";
            const size_t here = index.find(src);
            ASSERT_NE(here, std::string::npos) << index;
            EXPECT_GT(here, at);
            EXPECT_LT(here, index.find("class=\"grid\""));
            at = here;
            std::string error;
            const std::string alone = dir.path("alone.png").string();
            ASSERT_EQ(artshow::picture::run(r, dir.path("art/" + c.top[t]).string(), alone, error), 0)
                << error;
            EXPECT_EQ(test_support::read_png(dir.path("web/img/top-" + std::to_string(t + 1) + ".png")),
                      test_support::read_png(alone));
        }
        EXPECT_FALSE(fs::exists(dir.path("web/img/top-" + std::to_string(c.top.size() + 1) + ".png")));
        // The grid holds A.ANS alone.
        EXPECT_TRUE(fs::exists(dir.path("web/001.html")));
        EXPECT_FALSE(fs::exists(dir.path("web/002.html")));
        EXPECT_EQ(index.find("href=\"002.html\""), std::string::npos);
    }
}

// Each folder's own FILE_ID.ANS stands for its own DIZ only.
TEST(Gallery, AFileIdAnsHidesOnlyItsOwnFoldersDiz) {
    test_support::TempDir dir;
    dir.write("one/A.ANS", "a");
    dir.write("one/FILE_ID.DIZ", "the first pack");
    dir.write("one/FILE_ID.ANS", "\x1b[1;31mdrawn");
    dir.write("two/B.ANS", "b");
    dir.write("two/FILE_ID.DIZ", "the second pack");
    artshow::request::Request r;
    r.out = dir.path("web").string();
    artshow::art_list::List list;
    ASSERT_EQ(artshow::art_list::collect(r, {dir.path("one").string(), dir.path("two").string()}, list), "");
    ASSERT_EQ(gallery::write(r, list, "one", stderr), 0);
    const std::string index = test_support::read_file(dir.path("web/index.html"));
    EXPECT_EQ(index.find("the first pack"), std::string::npos) << index;
    EXPECT_NE(index.find("the second pack"), std::string::npos) << index;
    EXPECT_NE(index.find("src=\"img/top-1.png\""), std::string::npos) << index;
    EXPECT_FALSE(fs::exists(dir.path("web/img/top-1-t.png"))) << "no thumbnail that nothing shows";
}

TEST(Gallery, TheTitleIsTheFirstOperandsName) {
    for (const auto& [operand, title] : std::vector<std::pair<std::string, std::string>>{
             {"ansi-love.zip", "ansi-love.zip"},
             {"../shared/corpus/packs/ansi-love.zip", "ansi-love.zip"},
             {"art/", "art"},
             {"/srv/art//", "art"},
             {"/", "/"},
         })
        EXPECT_EQ(gallery::title_of(operand), title) << operand;
}

// What cannot be written is named and fails the run; the rest is still written.
TEST(Gallery, APictureThatCannotBeWrittenFailsTheRun) {
    test_support::TempDir dir;
    dir.write("art/A.ANS", "a");
    dir.write("art/B.ANS", "b");
    fs::create_directories(dir.path("web/img/001.png"));  // no file can take its place
    EXPECT_EQ(write_gallery(dir, dir.path("web").string()), 73);
    EXPECT_TRUE(fs::exists(dir.path("web/img/002.png")));
    EXPECT_TRUE(fs::exists(dir.path("web/index.html")));
    EXPECT_NE(test_support::read_file(dir.path("web/001.html")).find("No picture: "), std::string::npos);
}

TEST(Gallery, ThumbnailsShrinkByAWholeFactor) {
    artshow::picture::Drawn d;
    std::vector<uint8_t> cells(2 * 200 * 60);
    for (size_t i = 0; i < cells.size(); i += 2) cells[i] = 0xDB, cells[i + 1] = uint8_t(i / 2 % 15 + 1);
    struct Case {
        int columns, rows, width, height;  // the picture's cells; the thumbnail's pixels
    } cases[] = {
        {80, 25, 320, 200},   // 640x400 by 2
        {200, 60, 320, 192},  // 1600x960 by 5
        {40, 25, 320, 400},   // 320x400 as it is
        {80, 60, 320, 400},   // 640x960 by 2, its bottom cut
    };
    for (const Case& c : cases) {
        host::raster::View v = host::raster::view_of(d.m);
        v.cells = cells.data();
        v.columns = c.columns;
        v.rows = c.rows;
        v.dots = 8;
        const host::raster::Image t = gallery::thumbnail(v, 360, 400);
        EXPECT_EQ(t.width, c.width) << c.columns;
        EXPECT_EQ(t.height, c.height) << c.columns;
    }
}

}  // namespace
