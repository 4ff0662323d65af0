#include "artshow/art_file.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/support.h"

namespace {

// A file of `art_bytes` bytes of art and its end mark (none without art),
// then a comment block of `comments` lines ("line 1", ...) and a record dated
// 31 December 1994 announcing them.
std::string art_with_comments(size_t art_bytes, size_t comments) {
    std::string file = test_support::with_sauce(std::string(art_bytes, 'x'), 0, 80, "title");
    if (art_bytes == 0) file.erase(0, 1);
    const size_t record = file.size() - art::sauce::kRecordBytes;
    file.replace(record + 82, 8, "19941231");
    file[record + 104] = char(comments);
    std::string block = comments > 0 ? "COMNT" : "";
    for (size_t i = 0; i < comments; ++i) {
        std::string line = "line " + std::to_string(i + 1);
        line.resize(art::sauce::kCommentLineBytes, ' ');
        block += line;
    }
    return file.insert(record, block);
}

// What --info and --sauce read of a file on disk: its end, as far back as
// the largest comment block reaches, however long the art before it.
TEST(ArtFile, TheRecordIsReadFromTheFilesEnd) {
    struct Case {
        const char* what;
        size_t art_bytes;
        size_t comments;
    };
    test_support::WorkDir dir;
    for (const Case& c : std::to_array<Case>({
             {"small", 40, 2},
             {"over 16 KB", 20'000, 2},
             {"the largest block after 40 KB", 40'000, 255},
             {"the largest block alone: the file is the most that is read", 0, 255},
             {"a record alone", 0, 0},
         })) {
        SCOPED_TRACE(c.what);
        dir.write("ART.ANS", art_with_comments(c.art_bytes, c.comments));
        art::sauce::Result r;
        ASSERT_EQ(artshow::art_file::read_sauce("ART.ANS", r), "");
        const std::string text = art::sauce::describe(r);
        EXPECT_EQ(text.find("Damaged"), std::string::npos) << text;
        EXPECT_NE(text.find("Date:            1994-12-31\n"), std::string::npos) << text;
        EXPECT_NE(text.find("Comments:        " + std::to_string(c.comments) + "\n"), std::string::npos)
            << text;
        if (c.comments > 0) {
            EXPECT_NE(text.find("\n  line 1\n"), std::string::npos) << text;
            EXPECT_NE(text.find("\n  line " + std::to_string(c.comments) + "\n"), std::string::npos) << text;
        }
    }
    art::sauce::Result r;
    EXPECT_NE(artshow::art_file::read_sauce("GONE.ANS", r), "");
}

}  // namespace
