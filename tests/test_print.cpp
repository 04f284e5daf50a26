// Printing: the placement of each printing scale, and a job the default
// printer refuses. The printed page itself is checked through the panel
// (test_print_panel.cpp).
#include "glpanel/PanelPrint.h"
#include "tests/support/CupsServer.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <cups/cups.h>

#include <cstdio>
#include <limits>
#include <sstream>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Runs a table of inputs through ComputePrintPlacement and checks the margins, the extent and the
// pixels per inch handed back. SCOPED_TRACE names the row, so a failure inside the loop can be
// told apart.
TEST(ComputePrintPlacement, EachScaleAsDefined)
{
    struct Case {
        const char* what;
        int scale, pictureW, pictureH, dpiX, dpiY, horzRes, vertRes, ppiIn;
        int marginX, marginY, w, h, ppiOut;
    };
    // Margins are 0.18 inch in dots: 0.18 * 600 = 108, and on 300 by 150 dpi 54 and 27.
    // Proportional extents are pixels * dpi / ppi, each axis with its own dpi: 640 * 300 / 192 =
    // 1000, 480 * 150 / 192 = 375. To fit fills one side less both margins, 2000 - 108 = 1892, and
    // multiplies the other by the whole-number factor 1892 / 480 = 3, giving 640 * 3 = 1920. A
    // picture larger than that side gets factor 0, hence the zero extents.
    const Case cases[] = {
        {"proportional keeps the size on paper", 2, 640, 480, 600, 600, 4960, 7014, 96, 108, 108, 4000, 3000, 96},
        {"proportional at 0 pixels per inch prints as at 96", 2, 640, 480, 600, 600, 4960, 7014, 0, 108, 108, 4000,
         3000, 96},
        {"proportional below 0 likewise", 2, 640, 480, 600, 600, 4960, 7014, -7, 108, 108, 4000, 3000, 96},
        {"proportional at 192 on 300 by 150 dpi", 2, 640, 480, 300, 150, 2480, 1753, 192, 54, 27, 1000, 375, 192},
        {"none: one picture pixel per dot", 0, 640, 480, 300, 300, 2480, 3507, 0, 54, 54, 640, 480, 0},
        {"an unknown scale prints as none", 7, 640, 480, 300, 300, 2480, 3507, 96, 54, 54, 640, 480, 96},
        {"to fit, landscape area: height filled", 1, 640, 480, 300, 300, 3000, 2000, 96, 54, 54, 1920, 1892, 96},
        {"to fit, portrait area: width filled", 1, 640, 480, 300, 300, 2480, 3507, 96, 54, 54, 2372, 1440, 96},
        {"to fit, picture wider than the page: factor 0", 1, 4000, 3000, 300, 300, 2480, 3507, 96, 54, 54, 2372, 0, 96},
        {"to fit, picture taller than the page: factor 0", 1, 640, 2000, 300, 300, 3000, 2000, 96, 54, 54, 0, 1892, 96},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrinterPage page;
        page.DpiX = c.dpiX;
        page.DpiY = c.dpiY;
        page.HorzRes = c.horzRes;
        page.VertRes = c.vertRes;
        // A fresh copy for each row, because the call may write through the pointer: proportional
        // turns 0 and -7 into 96, while scale 0 leaves 0 as it is.
        int32_t ppi = c.ppiIn;
        const PrintPlacement p = ComputePrintPlacement(c.pictureW, c.pictureH, page, c.scale, &ppi);
        EXPECT_EQ(p.MarginX, c.marginX);
        EXPECT_EQ(p.MarginY, c.marginY);
        EXPECT_EQ(p.Width, c.w);
        EXPECT_EQ(p.Height, c.h);
        EXPECT_EQ(ppi, c.ppiOut);
    }
}

// A to-fit placement of factor 0 has no extent: the page stays blank, and
// the document is still one valid page of the sheet's size.
TEST(BuildPrintDocument, NoExtentGivesOneBlankPage)
{
    PrinterPage page;
    page.PageWidthPt = 595.0;
    page.PageHeightPt = 842.0;
    const std::vector<uint8_t> rgb(4 * 2 * 3, 0);   // black: ink if it were drawn
    const std::string path = TempPath("blank.pdf");
    // The same zero extents that the two factor 0 rows of the placement table expect, one for each
    // axis.
    for (const PrintPlacement place : {PrintPlacement{54, 54, 2372, 0}, PrintPlacement{54, 54, 0, 1892}}) {
        SCOPED_TRACE(std::to_string(place.Width) + " x " + std::to_string(place.Height));
        ASSERT_TRUE(WriteFile(path, BuildPrintDocument(page, place, 4, 2, rgb.data()))) << path;
        const std::string info = CommandOutput("pdfinfo '" + path + "' 2>&1");
        EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
        EXPECT_NE(info.find("595 x 842 pts"), std::string::npos) << info;
        const std::string grey = CommandOutput("pdftoppm -r 9 -gray '" + path + "' 2>&1");
        std::istringstream pgm(grey);
        std::string magic;
        size_t w = 0, h = 0, max = 0;
        pgm >> magic >> w >> h >> max;
        ASSERT_EQ(magic, "P5") << grey.substr(0, 200);
        // Reading max stops in front of the single whitespace byte that ends a PGM header, so the
        // pixels start one byte later.
        const size_t pixels = size_t(pgm.tellg()) + 1;   // after the PGM header
        // One byte per pixel. This also keeps the next check from passing on missing data, since a
        // search that starts past the end finds nothing.
        EXPECT_EQ(grey.size() - pixels, w * h);
        EXPECT_EQ(grey.find_first_not_of('\xFF', pixels), std::string::npos) << "ink on the page";
    }
    std::remove(path.c_str());
}

class PrintOnCups : public ::testing::Test {
protected:
    void SetUp() override { START_CUPS_SERVER(cups_); }
    std::vector<std::string> messages_;
    PrintMessageFn Record()
    {
        // The callback holds this, so it must not be called after the fixture is gone.
        return [this](const std::string& m) { messages_.push_back(m); };
    }
    CupsServer cups_;
};

TEST_F(PrintOnCups, RefusedJobIsReportedWithItsReason)
{
    ASSERT_TRUE(cups_.Run("cupsreject -r 'out of paper' PDF"));
    const std::vector<uint8_t> rgb(8 * 8 * 3, 128);
    int32_t ppi = 96;
    EXPECT_EQ(PrintPicture(8, 8, rgb.data(), PrintScaleNone, &ppi, Record()), 0);
    ASSERT_EQ(messages_.size(), 1u);
    // rfind from position 0 is a prefix test. The reason in the brackets is matched only in part,
    // by the next check.
    EXPECT_EQ(messages_[0].rfind("Print: the printer \"PDF\" refused the job (", 0), 0u) << messages_[0];
    EXPECT_NE(messages_[0].find("not accepting jobs"), std::string::npos) << messages_[0];
}

// The page buffer cannot be had: the fixed message, and no job.
TEST_F(PrintOnCups, PageTooLargeForMemoryIsAMallocError)
{
    const uint8_t never[3] = {};   // never read: the buffer comes first
    int32_t ppi = 96;
    // 3 * (2^31 - 1)^2 is about 1.38e19: it still fits an unsigned 64-bit size, but is above the
    // signed limit of about 9.22e18.
    const int side = std::numeric_limits<int>::max();   // 3 x side x side bytes: beyond any block
    EXPECT_EQ(PrintPicture(side, side, never, PrintScaleNone, &ppi, Record()), 0);
    EXPECT_EQ(messages_, std::vector<std::string>{"Print: Malloc Error"});
    cups_job_t* jobs = nullptr;
    // Asks for all users' jobs in every state, so a job that had already finished would be counted
    // too.
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, "PDF", 0, CUPS_WHICHJOBS_ALL);
    cupsFreeJobs(count, jobs);
    EXPECT_EQ(count, 0) << "no print job is started";
}

}   // namespace
