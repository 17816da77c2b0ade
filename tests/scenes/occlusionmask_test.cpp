// The pixels an opaque shape hides, read a group of columns at a time as
// the passes behind it read them, wherever the group starts.

#include "render/occlusionmask.h"

#include <gtest/gtest.h>

TEST(OcclusionMask, AGroupReadsItsColumnsWhereverItStarts)
{
    // 130 columns: two whole 64-bit words of a row and two columns more.
    OcclusionMask mask;
    mask.reset(QSize(130, 2));
    for (const int column : {0, 3, 62, 63, 64, 66, 127, 128})
        mask.hide(1, column);
    struct Case {
        const char *name;
        int column;
        int count;
        unsigned bits; // the first column lowest
    };
    const Case cases[] = {
        {"at the start of a word", 0, 4, 0b1001},
        {"within a word", 60, 4, 0b1100},
        {"across two words", 62, 4, 0b0111},
        {"across two words, eight wide", 60, 8, 0b01011100},
        {"the last columns of the row", 126, 4, 0b0110},
        {"nothing hidden", 4, 8, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mask.groupAt(1, c.column, c.count), c.bits);
        EXPECT_EQ(mask.groupAt(0, c.column, c.count), 0u) << "another row";
    }
}
