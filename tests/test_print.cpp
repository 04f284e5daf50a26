// Printing: the placement of each printing scale, then real jobs on a private
// cupsd whose default queue writes PDF files, checked with poppler's tools.
#include "glpanel/PanelPrint.h"
#include "tests/test_print_servers.h"

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(ComputePrintPlacement, EachScaleAsDefined)
{
    struct Case {
        const char* what;
        int scale, pictureW, pictureH, dpiX, dpiY, horzRes, vertRes, ppiIn;
        int marginX, marginY, w, h, ppiOut;
    };
    const Case cases[] = {
        {"proportional keeps the size on paper", 2, 640, 480, 600, 600, 4960, 7014, 96, 108, 108, 4000, 3000, 96},
        {"proportional at 0 pixels per inch prints as at 96", 2, 640, 480, 600, 600, 4960, 7014, 0, 108, 108, 4000, 3000, 96},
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
        int32_t ppi = c.ppiIn;
        const PrintPlacement p = ComputePrintPlacement(c.pictureW, c.pictureH, page, c.scale, &ppi);
        EXPECT_EQ(p.MarginX, c.marginX);
        EXPECT_EQ(p.MarginY, c.marginY);
        EXPECT_EQ(p.Width, c.w);
        EXPECT_EQ(p.Height, c.h);
        EXPECT_EQ(ppi, c.ppiOut);
    }
}

// A picture of four coloured quarters, rows top-down: red | blue over green | black.
std::vector<uint8_t> Quarters(int w, int h)
{
    std::vector<uint8_t> rgb;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const bool right = x >= w / 2, bottom = y >= h / 2;
            const uint8_t r = !right && !bottom ? 255 : 0, g = !right && bottom ? 255 : 0,
                          b = right && !bottom ? 255 : 0;
            rgb.insert(rgb.end(), {r, g, b});
        }
    return rgb;
}

struct Raster {                      // a page rendered by pdftoppm, RGB rows top-down
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* At(int x, int y) const { return &rgb[(size_t(y) * w + x) * 3]; }
};

Raster RenderPage(const std::string& pdf, int dpi)
{
    const std::string ppm = CaptureCommand("pdftoppm -r " + std::to_string(dpi) + " -f 1 -l 1 '" + pdf + "'");
    Raster r;
    std::istringstream in(ppm);
    std::string magic;
    int max = 0;
    in >> magic >> r.w >> r.h >> max;
    in.get();
    r.rgb.resize(size_t(r.w) * r.h * 3);
    in.read(reinterpret_cast<char*>(r.rgb.data()), r.rgb.size());
    if (magic != "P6" || !in) r = Raster{};
    return r;
}

struct Box { int left = -1, top = -1, right = -1, bottom = -1; };   // inclusive pixels

Box InkBox(const Raster& r)          // where the page is not white
{
    Box b;
    for (int y = 0; y < r.h; y++)
        for (int x = 0; x < r.w; x++) {
            const uint8_t* p = r.At(x, y);
            if (p[0] > 240 && p[1] > 240 && p[2] > 240) continue;
            if (b.left < 0 || x < b.left) b.left = x;
            if (b.top < 0) b.top = y;
            b.right = std::max(b.right, x);
            b.bottom = y;
        }
    return b;
}

// Reads "word: value" from pdfinfo's report.
std::string InfoField(const std::string& info, const std::string& word)
{
    const size_t at = info.find(word + ":");
    if (at == std::string::npos) return "";
    const size_t start = info.find_first_not_of(' ', at + word.size() + 1);
    return info.substr(start, info.find('\n', start) - start);
}

class PrintOnCups : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        bool skip = false;
        if (!cups_.Start(&error, &skip)) {
            if (skip) GTEST_SKIP() << "no private print server: " << error;
            FAIL() << error;
        }
    }
    std::vector<std::string> messages_;
    PrintMessageFn Record() { return [this](const std::string& m) { messages_.push_back(m); }; }
    CupsServer cups_;
};

TEST_F(PrintOnCups, PictureLandsOnOnePageAtItsPlaceAndSize)
{
    const int w = 160, h = 120;
    const std::vector<uint8_t> rgb = Quarters(w, h);
    int32_t ppi = 0;                                    // becomes 96: the picture prints 1.667 x 1.25 inch
    const int job = PrintPicture(w, h, rgb.data(), PrintScaleProportional, &ppi, Record());
    ASSERT_GT(job, 0) << ::testing::PrintToString(messages_);
    EXPECT_TRUE(messages_.empty()) << ::testing::PrintToString(messages_);
    EXPECT_EQ(ppi, 96);
    std::string error;
    ASSERT_TRUE(cups_.WaitForJob(job, &error)) << error;
    const std::string pdf = cups_.OutputOf(job);
    ASSERT_FALSE(pdf.empty()) << "cups-pdf wrote no file for job " << job;

    const std::string info = CaptureCommand("pdfinfo '" + pdf + "'");
    EXPECT_EQ(InfoField(info, "Pages"), "1") << info;
    EXPECT_NE(InfoField(info, "Page size").find("(A4)"), std::string::npos) << info;   // the queue's default
    // One image of the picture's pixels at 96 per inch: the panel's physical size.
    const std::string images = CaptureCommand("pdfimages -list '" + pdf + "' | tail -n +3");
    std::istringstream row(images);
    std::string page, num, type, imgW, imgH, color, comp, bpc, enc, interp, object, id, xppi, yppi;
    row >> page >> num >> type >> imgW >> imgH >> color >> comp >> bpc >> enc >> interp >> object >> id >> xppi >> yppi;
    EXPECT_EQ(imgW + "x" + imgH, "160x120") << images;
    EXPECT_EQ(xppi + " " + yppi, "96 96") << images;

    // At 100 dpi the margin is 18 pixels and the picture 166.7 x 125 pixels,
    // the right way up: red top left, blue top right, green bottom left.
    const Raster r = RenderPage(pdf, 100);
    ASSERT_GT(r.w, 0);
    const Box b = InkBox(r);
    EXPECT_NEAR(b.left, 18, 1);
    EXPECT_NEAR(b.top, 18, 1);
    EXPECT_NEAR(b.right - b.left + 1, 167, 2);
    EXPECT_NEAR(b.bottom - b.top + 1, 125, 2);
    const auto colour = [&](int x, int y) {
        const uint8_t* p = r.At(x, y);
        return std::to_string(p[0] / 128) + std::to_string(p[1] / 128) + std::to_string(p[2] / 128);
    };
    EXPECT_EQ(colour(b.left + 40, b.top + 30), "100");      // red
    EXPECT_EQ(colour(b.right - 40, b.top + 30), "001");     // blue
    EXPECT_EQ(colour(b.left + 40, b.bottom - 30), "010");   // green
    EXPECT_EQ(colour(b.right - 40, b.bottom - 30), "000");  // black
}

TEST_F(PrintOnCups, RefusedJobIsReportedWithItsReason)
{
    ASSERT_TRUE(cups_.Run("cupsreject -r 'out of paper' PDF"));
    const std::vector<uint8_t> rgb = Quarters(8, 8);
    int32_t ppi = 96;
    EXPECT_EQ(PrintPicture(8, 8, rgb.data(), PrintScaleNone, &ppi, Record()), 0);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].rfind("Print: the printer \"PDF\" refused the job (", 0), 0u) << messages_[0];
    EXPECT_NE(messages_[0].find("not accepting jobs"), std::string::npos) << messages_[0];
}

TEST(PrintWithoutServer, NoDefaultPrinterIsReported)
{
    const std::string socket = "/tmp/pelvaro-no-cupsd-" + std::to_string(getpid()) + ".sock";
    setenv("CUPS_SERVER", socket.c_str(), 1);
    cupsSetServer(socket.c_str());
    std::vector<std::string> messages;
    const std::vector<uint8_t> rgb = Quarters(8, 8);
    int32_t ppi = 96;
    EXPECT_EQ(PrintPicture(8, 8, rgb.data(), PrintScaleNone, &ppi,
                           [&](const std::string& m) { messages.push_back(m); }), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("Print: there is no default printer (", 0), 0u) << messages[0];
    cupsSetServer(nullptr);
    unsetenv("CUPS_SERVER");
}

}  // namespace
