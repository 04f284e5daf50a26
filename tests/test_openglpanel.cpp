// TOpenGLPanel under a private Xvfb: the flag rule and the request, the
// context's life and binding around events, the swap rules read back from the
// window's pixels, list sharing, messages and the palette ramp.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include "glpanel/GlxLayer.h"
#include "glpanel/Openglpanel.h"
#include "tests/support/XvfbEnvironment.h"

#include <GL/gl.h>
#include <GL/glx.h>   // last: Xlib's macros stay out of the headers above
#include <FL/x.H>

namespace {

// One 24-bit X server for the whole program: FLTK keeps its connection to the first.
const auto* const Registered = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment(24));

using P = TOpenGLPanel;
using Flags = TOpenGLPanel::TPFDFlagSet;

// Opens the panel's protected state to the tests.
struct ProbePanel : TOpenGLPanel {
    using TOpenGLPanel::TOpenGLPanel;
    using TOpenGLPanel::ConstructPalette;
    using TOpenGLPanel::DefaultFont2D;
    using TOpenGLPanel::ContextEverBound;
    using TOpenGLPanel::DefaultFont3D;
    using TOpenGLPanel::DescribedFormat;
    using TOpenGLPanel::DeviceContext;
    using TOpenGLPanel::DoubleBufferRequested;
    using TOpenGLPanel::Font3DFormatValue;
    using TOpenGLPanel::GLPalette;
    using TOpenGLPanel::PixelTypeValue;
};

struct MessageLog {
    std::vector<std::string> Lines;
    MessageLog()
    {
        SetPanelMessageFunction([this](const std::string& t) { Lines.push_back(t); });
    }
    ~MessageLog() { SetPanelMessageFunction(nullptr); }
};

// A top-level window holding one panel, shown and settled.
struct PanelWindow {
    Fl_Window Frame{0, 0, 200, 150, "panel test"};
    ProbePanel* Panel;
    explicit PanelWindow(const std::function<void(ProbePanel&)>& setUp = nullptr)
    {
        Panel = new ProbePanel(10, 10, 160, 120);
        Frame.end();
        if (setUp) setUp(*Panel);
        Frame.show();
        Settle();
    }
    static void Settle()
    {
        for (int i = 0; i < 5; i++) Fl::check();
    }
};

void ClearTo(float r, float g, float b)
{
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

// The panel's pixel at its centre, as the window shows it now.
std::vector<uint8_t> CentrePixel(ProbePanel& panel)
{
    std::vector<uint8_t> rgb;
    if (!GlxReadWindowRGB(panel.DeviceContext, panel.w(), panel.h(), rgb)) return {};
    const size_t at = (size_t(panel.h() / 2) * panel.w() + panel.w() / 2) * 3;
    return {rgb[at], rgb[at + 1], rgb[at + 2]};
}

const std::vector<uint8_t> Red = {255, 0, 0}, Green = {0, 255, 0}, Blue = {0, 0, 255};

}   // namespace

TEST(PanelFlags, ExclusivePairKeepsExactlyOneOfGdiAndDoubleBuffer)
{
    struct Case {
        Flags old, given, stored;
    };
    const Case cases[] = {
        // both given: the member that was not there before wins
        {{P::f_PFD_DOUBLEBUFFER}, {P::f_PFD_DOUBLEBUFFER, P::f_PFD_SUPPORT_GDI}, {P::f_PFD_SUPPORT_GDI}},
        {{P::f_PFD_SUPPORT_GDI}, {P::f_PFD_DOUBLEBUFFER, P::f_PFD_SUPPORT_GDI}, {P::f_PFD_DOUBLEBUFFER}},
        // neither given: the one that was not there before is turned on
        {{P::f_PFD_DOUBLEBUFFER}, {P::f_PFD_STEREO}, {P::f_PFD_STEREO, P::f_PFD_SUPPORT_GDI}},
        {{P::f_PFD_SUPPORT_GDI}, {}, {P::f_PFD_DOUBLEBUFFER}},
        // one given: stored as it is, other members untouched
        {{P::f_PFD_DOUBLEBUFFER},
         {P::f_PFD_SUPPORT_GDI, P::f_PFD_SWAP_LAYER_BUFFERS},
         {P::f_PFD_SUPPORT_GDI, P::f_PFD_SWAP_LAYER_BUFFERS}},
    };
    for (const Case& c : cases) {
        P panel(0, 0, 10, 10);
        panel.SetPFDFlags(c.old);
        panel.SetPFDFlags(c.given);
        EXPECT_EQ(panel.PFDFlags().Bits, c.stored.Bits) << "old " << c.old.Bits << " given " << c.given.Bits;
    }
    P panel(0, 0, 10, 10);
    const Flags defaults{P::f_PFD_DRAW_TO_WINDOW, P::f_PFD_SUPPORT_OPENGL, P::f_PFD_DOUBLEBUFFER};
    EXPECT_EQ(panel.PFDFlags().Bits, defaults.Bits);
    panel.SetPFDFlags(defaults);
    EXPECT_EQ(panel.PFDFlags().Bits, defaults.Bits);
    EXPECT_EQ(panel.PFDFlags().Bits, 0x109);   // ordinals 0, 3 and 8 in 16 bits
}

TEST(PanelRequest, RecordFollowsTheFlagTableAndBecomesGlxAttributes)
{
    // clang-format off
    struct Case { Flags flags; P::TPFDPixelTypes type; uint32_t dwFlags; bool glxDouble; };
    const Case cases[] = {
        {{P::f_PFD_DRAW_TO_WINDOW, P::f_PFD_SUPPORT_OPENGL, P::f_PFD_DOUBLEBUFFER}, P::f_PFD_TYPE_RGBA,
         0x4 | 0x20 | 0x1, true},
        {{P::f_PFD_DRAW_TO_WINDOW, P::f_PFD_SUPPORT_OPENGL, P::f_PFD_SUPPORT_GDI}, P::f_PFD_TYPE_RGBA,
         0x4 | 0x20 | 0x10, false},
        {{P::f_PFD_DRAW_TO_BITMAP, P::f_PFD_GENERIC_ACCELERATED, P::f_PFD_GENERIC_FORMAT,
          P::f_PFD_NEED_PALETTE, P::f_PFD_NEED_SYSTEM_PALETTE, P::f_PFD_STEREO,
          P::f_PFD_SWAP_LAYER_BUFFERS, P::f_PFD_DOUBLEBUFFER},
         P::f_PFD_TYPE_COLORINDEX, 0x8 | 0x1000 | 0x40 | 0x80 | 0x100 | 0x2 | 0x800 | 0x1, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        P panel(0, 0, 10, 10);
        panel.SetPFDFlags(c.flags);
        panel.SetPFDPixelType(c.type);
        panel.SetPFDNumColorBits(16);
        panel.SetPFDNumDepthBits(24);
        const PIXELFORMATDESCRIPTOR r = panel.BuildPixelFormatRequest();
        EXPECT_EQ(r.nSize, 40);
        EXPECT_EQ(r.nVersion, 1);
        EXPECT_EQ(r.dwFlags, c.dwFlags);
        EXPECT_EQ(r.iPixelType, c.type);
        EXPECT_EQ(r.cColorBits, 16);
        EXPECT_EQ(r.cDepthBits, 24);
        EXPECT_EQ(r.cAlphaBits + r.cAccumBits + r.cStencilBits + r.cAuxBuffers + r.iLayerType, 0);

        const std::vector<int> a = GlxAttributeList(r);
        auto has = [&](int attr) {   // walks tokens: the boolean ones take no value
            for (size_t i = 0; i < a.size() && a[i] != 0;) {
                if (a[i] == attr) return true;
                const int t = a[i];
                i += (t == GLX_USE_GL || t == GLX_RGBA || t == GLX_DOUBLEBUFFER || t == GLX_STEREO) ? 1 : 2;
            }
            return false;
        };
        EXPECT_EQ(has(GLX_DOUBLEBUFFER), c.glxDouble);
        EXPECT_EQ(has(GLX_RGBA), c.type == P::f_PFD_TYPE_RGBA);
        EXPECT_EQ(has(GLX_BUFFER_SIZE), c.type == P::f_PFD_TYPE_COLORINDEX);
        EXPECT_EQ(has(GLX_STEREO), (c.dwFlags & PFD_STEREO) != 0);
        EXPECT_EQ(a.back(), 0);
    }
}

TEST(PanelProperties, InitialValuesAndWriters)
{
    ProbePanel panel(0, 0, 10, 10);
    EXPECT_EQ(panel.PixelType(), P::f_PFD_TYPE_RGBA);
    EXPECT_EQ(panel.cColorBits(), 32);
    EXPECT_EQ(panel.cDepthBits(), 32);
    EXPECT_EQ(panel.GLSwapBuffers, P::Auto);
    EXPECT_EQ(panel.PrintScale(), P::pglProportional);
    EXPECT_EQ(panel.PixelsPerInch(), 96);
    EXPECT_FALSE(panel.Font3D_Enabled);
    EXPECT_EQ(panel.Font3D_Type().Name, "Arial");
    EXPECT_EQ(panel.Font3D_Type().Height, -9);
    EXPECT_EQ(panel.Font3D_FirstGylph, 32);
    EXPECT_EQ(panel.Font3D_NumGylph, 96);
    EXPECT_EQ(panel.Font3D_MaxDeviation, 0.0f);
    EXPECT_EQ(panel.Font3D_Extrustion, 0.1f);
    EXPECT_EQ(panel.Font3D_Format(), P::f_WGL_FONT_POLYGONS);
    EXPECT_EQ(panel.Font3DFormatValue, 1);
    EXPECT_EQ(panel.Font2D_FirstGylph, 32);
    EXPECT_EQ(panel.Font2D_NumGylph, 96);
    EXPECT_FALSE(panel.DoubleBufferRequested);
    EXPECT_FALSE(panel.HasContext());

    panel.SetPFDPixelType(P::f_PFD_TYPE_COLORINDEX);
    EXPECT_EQ(panel.PixelTypeValue, 1);
    EXPECT_EQ(panel.BuildPixelFormatRequest().iPixelType, 1);
    panel.SetFont3DFormat(P::f_WGL_FONT_LINES);
    EXPECT_EQ(panel.Font3DFormatValue, 0);
    TFont font;
    font.Name = "Courier New";
    font.Bold = true;
    panel.SetFont(font);
    font.Name = "changed after";
    EXPECT_EQ(panel.Font2D_Type().Name, "Courier New");   // a copy, not the caller's object
    EXPECT_TRUE(panel.Font2D_Type().Bold);
}

TEST(PanelContext, EventsSeeTheContextBoundAndNothingIsCurrentAfter)
{
    MessageLog log;
    std::vector<std::string> events;
    PanelWindow pw([&](ProbePanel& p) {
        p.OnPreInit = [&](P* s) { events.push_back(std::string("preinit shown=") + (s->shown() ? "1" : "0")); };
        p.OnInit = [&](P* s) {
            events.push_back(std::string("init current=") + (GlxAnyContextCurrent() ? "1" : "0"));
            glViewport(0, 0, s->w(), s->h());
        };
        p.OnPaint = [&](P*) {
            events.push_back(std::string("paint current=") + (GlxAnyContextCurrent() ? "1" : "0"));
            ClearTo(1, 0, 0);
        };
        p.OnResize = [&](P* s) {
            events.push_back("resize " + std::to_string(s->w()) + " current=" + (GlxAnyContextCurrent() ? "1" : "0"));
        };
    });
    ProbePanel& panel = *pw.Panel;
    ASSERT_TRUE(panel.HasContext());
    EXPECT_FALSE(GlxAnyContextCurrent());
    ASSERT_GE(events.size(), 2u);   // the window's creation, then whatever exposures painted
    EXPECT_EQ(events[0], "preinit shown=0");
    EXPECT_EQ(events[1], "init current=1");
    for (size_t i = 2; i < events.size(); i++) EXPECT_EQ(events[i], "paint current=1");
    events.clear();
    panel.Repaint();
    EXPECT_FALSE(GlxAnyContextCurrent());
    panel.resize(10, 10, 150, 110);
    EXPECT_FALSE(GlxAnyContextCurrent());
    EXPECT_EQ(events, (std::vector<std::string>{"paint current=1", "resize 150 current=1"}));
    EXPECT_TRUE(log.Lines.empty());

    // The request asked for double buffering; X gave a double-buffered RGBA visual.
    EXPECT_TRUE(panel.DoubleBufferRequested);
    const PIXELFORMATDESCRIPTOR& d = panel.DescribedFormat;
    EXPECT_EQ(d.nSize, 40);
    EXPECT_EQ(d.dwFlags & (PFD_DOUBLEBUFFER | PFD_SUPPORT_OPENGL | PFD_DRAW_TO_WINDOW),
              PFD_DOUBLEBUFFER | PFD_SUPPORT_OPENGL | PFD_DRAW_TO_WINDOW);
    EXPECT_EQ(d.dwFlags & PFD_NEED_PALETTE, 0u);
    EXPECT_EQ(d.iPixelType, PFD_TYPE_RGBA);
    EXPECT_EQ(d.cRedBits, 8);
    EXPECT_EQ(d.cRedShift, 16);
    EXPECT_EQ(d.cBlueShift, 0);
    EXPECT_GE(d.cDepthBits, 24);
    EXPECT_EQ(panel.GLPalette, nullptr);
}

TEST(PanelContext, LivesWithTheWindowAndTakesNewPropertiesOnRecreation)
{
    MessageLog log;
    int preInits = 0, inits = 0;
    PanelWindow pw([&](ProbePanel& p) {
        p.OnPreInit = [&](P*) { preInits++; };
        p.OnInit = [&](P*) { inits++; };
    });
    ProbePanel& panel = *pw.Panel;
    ASSERT_TRUE(panel.HasContext());
    panel.SetPFDFlags({P::f_PFD_DRAW_TO_WINDOW, P::f_PFD_SUPPORT_OPENGL, P::f_PFD_SUPPORT_GDI});
    EXPECT_TRUE(panel.DoubleBufferRequested);   // nothing changes while the window lives
    EXPECT_NE(panel.DescribedFormat.dwFlags & PFD_DOUBLEBUFFER, 0u);

    pw.Frame.hide();   // the window goes, and with it the context
    EXPECT_FALSE(panel.HasContext());
    EXPECT_EQ(panel.DeviceContext, nullptr);
    pw.Frame.show();
    PanelWindow::Settle();
    ASSERT_TRUE(panel.HasContext());
    EXPECT_EQ(preInits, 2);
    EXPECT_EQ(inits, 2);
    EXPECT_FALSE(panel.DoubleBufferRequested);   // SUPPORT_GDI: single buffered
    EXPECT_EQ(panel.DescribedFormat.dwFlags & PFD_DOUBLEBUFFER, 0u);
    EXPECT_TRUE(log.Lines.empty());
}

TEST(PanelContext, WithoutOnInitTheContextIsNeverBoundAtCreation)
{
    PanelWindow pw([&](ProbePanel& p) {
        p.Font2D_Enabled = true;
        p.Font3D_Enabled = true;
    });
    EXPECT_TRUE(pw.Panel->HasContext());
    EXPECT_FALSE(GlxAnyContextCurrent());
    EXPECT_EQ(pw.Panel->DefaultFont2D, nullptr);   // no OnInit: no default fonts either
    EXPECT_EQ(pw.Panel->DefaultFont3D, nullptr);

    bool fontsBeforeInit = false;
    PanelWindow withInit([&](ProbePanel& p) {
        p.Font2D_Enabled = true;
        p.Font3D_Enabled = true;
        p.OnInit = [&](P* s) {
            auto* probe = static_cast<ProbePanel*>(s);
            fontsBeforeInit = probe->DefaultFont2D != nullptr && probe->DefaultFont3D != nullptr;
        };
    });
    EXPECT_TRUE(fontsBeforeInit);   // built with the context bound, before OnInit runs
}

TEST(PanelSwap, AutoManualAndNoPaintAsTheWindowShowsThem)
{
    MessageLog log;
    PanelWindow pw;
    ProbePanel& panel = *pw.Panel;
    panel.OnPaint = [](P*) { ClearTo(1, 0, 0); };
    panel.Repaint();
    EXPECT_EQ(CentrePixel(panel), Red);   // Auto and double buffered: swapped

    panel.GLSwapBuffers = P::Manual;
    panel.OnPaint = [](P*) { ClearTo(0, 1, 0); };
    panel.Repaint();
    EXPECT_EQ(CentrePixel(panel), Red);   // drawn, never shown
    panel.OnPaint = [](P* s) {
        ClearTo(0, 0, 1);
        s->SwapBuffers();
    };
    panel.Repaint();
    EXPECT_EQ(CentrePixel(panel), Blue);

    panel.GLSwapBuffers = P::Auto;
    panel.OnPaint = nullptr;   // no OnPaint: nothing drawn, nothing swapped, nothing bound
    panel.Repaint();
    EXPECT_EQ(CentrePixel(panel), Blue);
    EXPECT_FALSE(GlxAnyContextCurrent());

    panel.OnPaint = [](P*) { ClearTo(0, 1, 0); };
    std::vector<uint8_t> frame;
    ASSERT_TRUE(panel.CaptureFrame(frame));   // a fresh frame, read top-down
    ASSERT_EQ(frame.size(), size_t(panel.w() * panel.h() * 3));
    EXPECT_EQ(std::vector<uint8_t>(frame.begin(), frame.begin() + 3), Green);
    EXPECT_TRUE(log.Lines.empty());
}

TEST(PanelBinding, MakeCurrentShareListsAndMessages)
{
    MessageLog log;
    PanelWindow a, b;
    a.Panel->MakeOpenGLPanelCurrent();
    EXPECT_TRUE(GlxAnyContextCurrent());
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glEndList();
    a.Panel->MakeOpenGLPanelNotCurrent();
    EXPECT_FALSE(GlxAnyContextCurrent());

    EXPECT_TRUE(a.Panel->PanelShareLists(b.Panel));   // b's context was never bound: nothing to lose
    b.Panel->MakeOpenGLPanelCurrent();
    EXPECT_EQ(glIsList(list), GL_TRUE);   // b now sees a's lists
    b.Panel->MakeOpenGLPanelNotCurrent();
    EXPECT_FALSE(a.Panel->PanelShareLists(nullptr));

    ProbePanel unshown(0, 0, 10, 10);
    unshown.MakeOpenGLPanelCurrent();   // no context: the bind fails and says so
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"wglMakeCurrent:0"}));
}

// A panel whose context has been bound (here by its OnInit, which made three
// lists) keeps that context: sharing would lose its lists and OnInit state.
TEST(PanelBinding, ShareListsLeavesAContextThatHasBeenBound)
{
    MessageLog log;
    PanelWindow a;
    a.Panel->MakeOpenGLPanelCurrent();
    const GLuint shared = glGenLists(1);
    a.Panel->MakeOpenGLPanelNotCurrent();
    GLuint own = 0;
    PanelWindow b([&](ProbePanel& p) { p.OnInit = [&](P*) { own = glGenLists(3) + 2; }; });
    ASSERT_NE(own, 0u);

    EXPECT_FALSE(a.Panel->PanelShareLists(b.Panel));
    b.Panel->MakeOpenGLPanelCurrent();
    EXPECT_EQ(glIsList(own), GL_TRUE);   // its own lists are still there
    EXPECT_TRUE(own > shared);           // and a's single list is not what answered
    b.Panel->MakeOpenGLPanelNotCurrent();
    EXPECT_FALSE(b.Panel->PanelShareLists(a.Panel));   // a was bound above: left as well
    a.Panel->MakeOpenGLPanelCurrent();
    EXPECT_EQ(glIsList(shared), GL_TRUE);
    a.Panel->MakeOpenGLPanelNotCurrent();
    EXPECT_TRUE(log.Lines.empty());
}

// When X refuses to free the colormap of the panel's window, the release step
// says so: "ReleaseDC: Failed", as the other steps name theirs.
TEST(PanelContext, FailedReleaseStepIsShown)
{
    MessageLog log;
    PanelWindow pw;
    Display* display = fl_display;
    XWindowAttributes attributes;
    ASSERT_NE(XGetWindowAttributes(display, GlxSurfaceWindow(pw.Panel->DeviceContext), &attributes), 0);
    if (attributes.colormap == DefaultColormap(display, fl_screen) || attributes.colormap == fl_colormap)
        GTEST_SKIP() << "the panel's visual is the default one: its window has no colormap of its own";
    XFreeColormap(display, attributes.colormap);   // freed behind the panel's back
    XSync(display, False);
    pw.Panel->hide();
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"ReleaseDC: Failed"}));
}

TEST(PanelPalette, RampSpreadsEachChannelsBitsOverTheByte)
{
    PIXELFORMATDESCRIPTOR d = PixelFormatTemplate;
    d.cColorBits = 8;
    d.cRedBits = 3, d.cRedShift = 0, d.cGreenBits = 3, d.cGreenShift = 3, d.cBlueBits = 2, d.cBlueShift = 6;
    const std::vector<PaletteEntry> ramp = PaletteRamp(d);
    ASSERT_EQ(ramp.size(), 256u);
    struct Case {
        int index;
        uint8_t r, g, b;
    };
    for (const Case& c :
         {Case{0, 0, 0, 0}, Case{9, 36, 36, 0}, Case{64, 0, 0, 85}, Case{200, 0, 36, 255}, Case{255, 255, 255, 255}}) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(ramp[c.index].Red, c.r);
        EXPECT_EQ(ramp[c.index].Green, c.g);
        EXPECT_EQ(ramp[c.index].Blue, c.b);
        EXPECT_EQ(ramp[c.index].Flags, 0);
    }

    PIXELFORMATDESCRIPTOR odd = PixelFormatTemplate;   // one bit of red, no green at all
    odd.cColorBits = 2;
    odd.cRedBits = 1, odd.cRedShift = 0, odd.cBlueBits = 1, odd.cBlueShift = 1;
    const std::vector<PaletteEntry> small = PaletteRamp(odd);
    ASSERT_EQ(small.size(), 4u);
    EXPECT_EQ(small[1].Red, 255);
    EXPECT_EQ(small[2].Red, 0);
    EXPECT_EQ(small[2].Blue, 255);
    EXPECT_EQ(small[3].Green, 0);   // a channel of zero bits reads 0, no division by zero

    d.cColorBits = 16;
    EXPECT_TRUE(PaletteRamp(d).empty());
}

TEST(PanelPalette, DescribedIndexedFormatGetsItsPaletteAndPaintsOn)
{
    MessageLog log;
    PanelWindow pw;
    ProbePanel& panel = *pw.Panel;
    PIXELFORMATDESCRIPTOR d = PixelFormatTemplate;
    d.dwFlags = PFD_NEED_PALETTE;
    d.cColorBits = 8;
    d.cRedBits = 3, d.cGreenBits = 3, d.cGreenShift = 3, d.cBlueBits = 2, d.cBlueShift = 6;
    ASSERT_TRUE(panel.ConstructPalette(d));
    ASSERT_NE(panel.GLPalette, nullptr);
    EXPECT_EQ(GlxPaletteEntries(panel.GLPalette)[200].Blue, 255);

    // A change the panel's own window made does nothing at all: not even a
    // bind (the context has never been bound yet, and still has not been).
    ASSERT_FALSE(panel.ContextEverBound);
    P::TPaletteChangedMessage own;
    own.PalChg = GlxSurfaceWindow(panel.DeviceContext);
    own.Result = 5;
    panel.WMPaletteChanged(own);
    EXPECT_EQ(own.Result, 5);
    EXPECT_FALSE(panel.ContextEverBound);
    P::TPaletteChangedMessage other;   // another window's change: the panel realises its own
    other.PalChg = own.PalChg + 1;
    panel.WMPaletteChanged(other);
    EXPECT_TRUE(panel.ContextEverBound);

    // A TrueColor screen has no colours to hand over: nothing changes, no repaint.
    panel.clear_damage();
    P::TPaletteMessage query;
    query.Result = 7;
    panel.WMQueryNewPalette(query);
    EXPECT_EQ(query.Result, 0);
    EXPECT_EQ(panel.damage(), 0);

    panel.OnPaint = [](P*) { ClearTo(1, 0, 0); };
    panel.Repaint();
    EXPECT_EQ(CentrePixel(panel), Red);
    EXPECT_TRUE(log.Lines.empty());
}
