// The panel's utility members on a real panel under a private Xvfb: saving and
// printing its picture (the print on a private cupsd with a PDF queue), and
// the extension query and display depth answered for the panel.
#include "glpanel/BmpTexture.h"
#include "glpanel/Openglpanel.h"
#include "tests/support/XvfbEnvironment.h"
#include "tests/support/CupsServer.h"
#include "tests/support/Files.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <GL/gl.h>
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <system_error>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int PanelW = 160, PanelH = 120;

// One X server for the whole program: FLTK keeps its connection to the first.
const auto* const Registered = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment(24));

// The picture the panel draws, rows top-down: red | blue over green | black.
std::vector<uint8_t> Quarters(int w, int h)
{
    std::vector<uint8_t> rgb;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const bool right = x >= w / 2, bottom = y >= h / 2;
            rgb.insert(rgb.end(), {uint8_t(!right && !bottom ? 255 : 0), uint8_t(!right && bottom ? 255 : 0),
                                   uint8_t(right && !bottom ? 255 : 0)});
        }
    return rgb;
}

void FillRect(int x, int y, int w, int h, float r, float g, float b)   // GL's y runs up
{
    glScissor(x, y, w, h);
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

void DrawQuarters(TOpenGLPanel* panel)
{
    const int w = panel->w(), h = panel->h();
    glEnable(GL_SCISSOR_TEST);
    FillRect(0, h / 2, w / 2, h - h / 2, 1, 0, 0);
    FillRect(w / 2, h / 2, w - w / 2, h - h / 2, 0, 0, 1);
    FillRect(0, 0, w / 2, h / 2, 0, 1, 0);
    FillRect(w / 2, 0, w - w / 2, h / 2, 0, 0, 0);
    glDisable(GL_SCISSOR_TEST);
}

class PanelUtilities : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetPanelMessageFunction([this](const std::string& m) { messages_.push_back(m); });
        panel_ = new TOpenGLPanel(10, 10, PanelW, PanelH);
        frame_.end();
        panel_->OnInit = [](TOpenGLPanel* p) { glViewport(0, 0, p->w(), p->h()); };
        panel_->OnPaint = DrawQuarters;
        frame_.show();
        ASSERT_TRUE(panel_->HasContext()) << ::testing::PrintToString(messages_);
        std::vector<uint8_t> probe;   // mapped once its pixels can be read
        for (int i = 0; i < 250 && !panel_->CaptureFrame(probe); i++) Fl::wait(0.02);
        ASSERT_FALSE(probe.empty()) << "the panel's window never became readable";
    }
    void TearDown() override
    {
        frame_.hide();
        Fl::check();
        SetPanelMessageFunction(nullptr);
    }

    Fl_Window frame_{0, 0, PanelW + 40, PanelH + 30, "panel utilities"};
    TOpenGLPanel* panel_ = nullptr;   // owned by frame_
    std::vector<std::string> messages_;
};

TEST_F(PanelUtilities, SavedFileHoldsTheCapturedFrame)
{
    std::vector<uint8_t> captured;
    ASSERT_TRUE(panel_->CaptureFrame(captured));
    ASSERT_EQ(captured, Quarters(PanelW, PanelH)) << "the frame is read right side up";

    const std::string path = TempPath("save.bmp");
    panel_->SaveOpenGLPanelToFile(path);
    std::unique_ptr<BMPTexture> back = LoadBMPTexture(path.c_str(), false);
    fs::remove(path);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->Width, PanelW);
    ASSERT_EQ(back->Height, PanelH);
    std::vector<uint8_t> topDown;   // texel rows run bottom-up
    for (int r = PanelH - 1; r >= 0; r--)
        topDown.insert(topDown.end(), back->Data + r * PanelW * 3, back->Data + (r + 1) * PanelW * 3);
    EXPECT_EQ(topDown, captured);
    EXPECT_TRUE(messages_.empty()) << ::testing::PrintToString(messages_);
}

TEST_F(PanelUtilities, SaveErrorsReachTheCaller)
{
    const std::string path = "/nonexistent-folder/panel.bmp";
    try {
        panel_->SaveOpenGLPanelToFile(path);
        ADD_FAILURE() << "no exception";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code().value(), ENOENT);
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
    panel_->hide();   // no window, no picture: an error, not an empty file
    EXPECT_THROW(panel_->SaveOpenGLPanelToFile("/tmp/never-written.bmp"), std::runtime_error);
    EXPECT_FALSE(fs::exists("/tmp/never-written.bmp"));
}

struct Raster {   // a page rendered by pdftoppm, RGB rows top-down
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* At(int x, int y) const { return &rgb[(size_t(y) * w + x) * 3]; }
    std::string Colour(int x, int y) const   // each channel as 0 or 1
    {
        const uint8_t* p = At(x, y);
        return std::to_string(p[0] / 128) + std::to_string(p[1] / 128) + std::to_string(p[2] / 128);
    }
};

Raster RenderPage(const std::string& pdf, int dpi)
{
    const std::string ppm = CommandOutput("pdftoppm -r " + std::to_string(dpi) + " -f 1 -l 1 '" + pdf + "'");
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

struct Box {
    int left = -1, top = -1, right = -1, bottom = -1;
};   // inclusive pixels

Box InkBox(const Raster& r)   // where the page is not white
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

std::string InfoField(const std::string& info, const std::string& word)   // from pdfinfo
{
    const size_t at = info.find(word + ":");
    if (at == std::string::npos) return "";
    const size_t start = info.find_first_not_of(' ', at + word.size() + 1);
    return info.substr(start, info.find('\n', start) - start);
}

// The only job on the queue, once it has completed.
int CompletedJob(const CupsServer& cups, std::string* error)
{
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, "PDF", 0, CUPS_WHICHJOBS_ALL);
    const int job = count == 1 ? jobs[0].id : 0;
    cupsFreeJobs(count, jobs);
    if (job == 0) *error = std::to_string(count) + " jobs on the queue, one expected";
    return job != 0 && cups.WaitForJob(job, error) ? job : 0;
}

TEST_F(PanelUtilities, PrintsOnePageWithThePictureAtItsPlaceAndSize)
{
    CupsServer cups;
    START_CUPS_SERVER(cups);
    std::string error;
    panel_->SetOpenGLPixelsPerInch(0);   // proportional at 0 prints as at 96, and keeps 96
    panel_->PrintOpenGLPanel();
    EXPECT_TRUE(messages_.empty()) << ::testing::PrintToString(messages_);
    EXPECT_EQ(panel_->PixelsPerInch(), 96);
    const int job = CompletedJob(cups, &error);
    ASSERT_NE(job, 0) << error;
    const std::string pdf = cups.OutputOf(job);
    ASSERT_FALSE(pdf.empty()) << "cups-pdf wrote no file for job " << job;

    const std::string info = CommandOutput("pdfinfo '" + pdf + "'");
    EXPECT_EQ(InfoField(info, "Pages"), "1") << info;
    EXPECT_NE(InfoField(info, "Page size").find("(A4)"), std::string::npos) << info;   // the queue's default
    // One image of the panel's pixels at 96 per inch: its size on the screen.
    std::istringstream row(CommandOutput("pdfimages -list '" + pdf + "' | tail -n +3"));
    std::string page, num, type, imgW, imgH, color, comp, bpc, enc, interp, object, id, xppi, yppi;
    row >> page >> num >> type >> imgW >> imgH >> color >> comp >> bpc >> enc >> interp >> object >> id >> xppi >> yppi;
    EXPECT_EQ(imgW + "x" + imgH + " at " + xppi + "x" + yppi, "160x120 at 96x96");

    // At 100 dpi the 0.18 inch margin is 18 pixels and the picture 166.7 x 125
    // pixels, the right way up.
    const Raster r = RenderPage(pdf, 100);
    ASSERT_GT(r.w, 0);
    const Box b = InkBox(r);
    EXPECT_NEAR(b.left, 18, 1);
    EXPECT_NEAR(b.top, 18, 1);
    EXPECT_NEAR(b.right - b.left + 1, 167, 2);
    EXPECT_NEAR(b.bottom - b.top + 1, 125, 2);
    EXPECT_EQ(r.Colour(b.left + 40, b.top + 30), "100");       // red
    EXPECT_EQ(r.Colour(b.right - 40, b.top + 30), "001");      // blue
    EXPECT_EQ(r.Colour(b.left + 40, b.bottom - 30), "010");    // green
    EXPECT_EQ(r.Colour(b.right - 40, b.bottom - 30), "000");   // black
}

// A printer whose sheet has margins it cannot print on (the PPD's imageable
// area): the picture is placed from the printable area's corner, 0.5 inch in
// on each side here, plus the 0.18 inch margin.
TEST_F(PanelUtilities, PrintOnAPrinterWithHardwareMarginsStartsAtItsPrintableArea)
{
    CupsServer cups;
    START_CUPS_SERVER(cups);
    std::string error;
    const std::string ppd = TempPath("margins.ppd");
    const std::string edit =
        "sed -e 's|^\\*ImageableArea A4/A4: .*|*ImageableArea A4/A4: \"36 54 559 806\"|' "
        "-e 's|^\\*HWMargins: .*|*HWMargins: 36 54 36 36|' "
        "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd > '" +
        ppd + "'";
    ASSERT_EQ(std::system(edit.c_str()), 0) << edit;
    ASSERT_NE(CommandOutput("grep -c '36 54 559 806' '" + ppd + "'"), "0\n");
    ASSERT_TRUE(cups.Run("lpadmin -p PDF -P '" + ppd + "'"));
    fs::remove(ppd);

    panel_->SetOpenGLPixelsPerInch(96);
    panel_->PrintOpenGLPanel();
    EXPECT_TRUE(messages_.empty()) << ::testing::PrintToString(messages_);
    const int job = CompletedJob(cups, &error);
    ASSERT_NE(job, 0) << error;
    const std::string pdf = cups.OutputOf(job);
    ASSERT_FALSE(pdf.empty()) << "cups-pdf wrote no file for job " << job;
    const Raster r = RenderPage(pdf, 100);
    ASSERT_GT(r.w, 0);
    const Box b = InkBox(r);
    EXPECT_NEAR(b.left, 50 + 18, 1);   // at 100 dpi: 0.5 inch of hardware margin, then 0.18 inch
    EXPECT_NEAR(b.top, 50 + 18, 1);
    EXPECT_NEAR(b.right - b.left + 1, 167, 2);   // the size does not change
    EXPECT_NEAR(b.bottom - b.top + 1, 125, 2);
    EXPECT_EQ(r.Colour(b.left + 40, b.top + 30), "100");
    EXPECT_EQ(r.Colour(b.right - 40, b.bottom - 30), "000");
}

TEST_F(PanelUtilities, PrintWithoutAPrinterSaysSo)
{
    const std::string socket = "/tmp/pelvaro-no-cupsd-" + std::to_string(getpid()) + ".sock";
    cupsSetServer(socket.c_str());
    panel_->PrintOpenGLPanel();
    cupsSetServer(nullptr);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "Print: there is no default printer (the print server " + socket + " cannot be reached)");
}

TEST_F(PanelUtilities, ExtensionsAndDepthAreAnsweredForThePanel)
{
    EXPECT_FALSE(panel_->QueryOpenGLExtention("GL_ARB_multitexture")) << "no context is current between events";
    panel_->MakeOpenGLPanelCurrent();
    EXPECT_TRUE(panel_->QueryOpenGLExtention("GL_ARB_multitexture"));
    EXPECT_FALSE(panel_->QueryOpenGLExtention("GL_ARB_multi"));
    panel_->MakeOpenGLPanelNotCurrent();
    EXPECT_EQ(panel_->GetDisplayBPP(), 24);
    EXPECT_TRUE(panel_->SetDisplayBPP(24));
    EXPECT_FALSE(panel_->SetDisplayBPP(16));
    EXPECT_EQ(panel_->LoadBMPTexture("/nonexistent-folder/t.bmp", true), nullptr);
}

}   // namespace
