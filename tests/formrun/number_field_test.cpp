/*
 * Checks how number_field reads a number from the start of a text and how round_even turns a
 * double into an int.
 */
#include <gtest/gtest.h>

#include "formrun/display_codes.h"

namespace {

struct FieldCase {
    const char* field;
    double value;
};

// Reading stops at the first character that cannot continue the number: "5x" gives 5, and "&8"
// gives 0 because a bare & takes octal digits.
TEST(NumberField, ReadsLikeBasicVal) {
    const FieldCase cases[] = {
        {"12", 12},  {"07", 7}, {" 7", 7}, {"\t5", 5}, {"\n3", 3}, {"5 ", 5}, {"-5", -5},
        {"+9", 9},   {"-", 0},  {" -", 0}, {"", 0},    {"ab", 0},  {"5x", 5}, {"x5", 0},
        {".5", 0.5}, {"9.", 9}, {"1E", 1}, {"1D", 1},  {"&7", 7},  {"&8", 0}, {"&H", 0},
        {"&o", 0},   {"&", 0},  {"5-", 5}, {"--", 0},  {"|1", 0},
    };
    for (const FieldCase& c : cases) {
        EXPECT_DOUBLE_EQ(formrun::number_field(c.field), c.value) << '"' << c.field << '"';
    }
}

TEST(NumberField, RoundsHalvesToEven) {
    const std::pair<double, int> cases[] = {
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {0.6, 1}, {0.4, 0}, {-0.5, 0}, {-1.5, -2}, {-0.6, -1}, {99, 99},
    };
    for (auto [v, want] : cases) EXPECT_EQ(formrun::round_even(v), want) << v;
}

}  // namespace
