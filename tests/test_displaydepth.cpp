// The display's colour depth, read from real X servers of 24 and 16 bits.
#include "glpanel/DisplayDepth.h"
#include "tests/support/XvfbServer.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(DisplayDepth, ReadsTheServersDepthAndChangesNothing)
{
    for (int depth : {24, 16}) {
        SCOPED_TRACE("Xvfb at depth " + std::to_string(depth));
        XvfbServer x(depth);
        ASSERT_TRUE(x.Ok()) << x.Error();
        EXPECT_EQ(GetDisplayBPP(), depth);
        EXPECT_TRUE(SetDisplayBPP(depth)) << "asking for the current depth changes nothing and succeeds";
        // Asks for the depth the server does not have: 16 on the 24-bit one, 24 on the 16-bit one.
        EXPECT_FALSE(SetDisplayBPP(depth == 24 ? 16 : 24));
        EXPECT_FALSE(SetDisplayBPP(32));
        EXPECT_EQ(GetDisplayBPP(), depth) << "a refused change leaves the depth as it was";
    }
}

TEST(DisplayDepth, NoDisplayReadsZeroAndRefusesEveryChange)
{
    // The final 1 replaces any DISPLAY already set; nothing restores it, so later code in this
    // process sees this value too.
    setenv("DISPLAY", ":32767", 1);   // no server answers there
    EXPECT_EQ(GetDisplayBPP(), 0);
    // 0 equals the depth just read, yet without a display even that match must be refused.
    EXPECT_FALSE(SetDisplayBPP(0));
    EXPECT_FALSE(SetDisplayBPP(24));
}

}   // namespace
