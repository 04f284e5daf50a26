// The panel's text members in a headless context: the default fonts come from
// the Font3D_/Font2D_ properties, a rebuild replaces the old default, and the
// forms without a font use the defaults.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "offscreen/HeadlessGLContext.h"
#include "glpanel/Openglpanel.h"

namespace {

// The default fonts are internal to the panel; the test reads them. The
// window is never shown: the panel frees the fonts when it goes.
class PanelWithFonts : public TOpenGLPanel {
public:
    PanelWithFonts() : TOpenGLPanel(0, 0, 64, 32) {}
    const OpenGLFont3D* Default3D() const { return DefaultFont3D; }
    const OpenGLFont2D* Default2D() const { return DefaultFont2D; }
};

class PanelFonts : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(context.Create(64, 32, &error)) << error;
    }
    HeadlessGLContext context;
};

}   // namespace

TEST_F(PanelFonts, RebuildingADefaultFontLeavesOnlyTheNewOne)
{
    PanelWithFonts panel;
    panel.Create3DFont();
    panel.Create2DFont();
    ASSERT_NE(panel.Default3D(), nullptr);
    ASSERT_NE(panel.Default2D(), nullptr);
    const GLuint old3D = panel.Default3D()->ListBase, old2D = panel.Default2D()->ListBase;
    panel.Create3DFont();
    panel.Create2DFont();
    ASSERT_NE(panel.Default3D(), nullptr);
    ASSERT_NE(panel.Default2D(), nullptr);
    const GLuint new3D = panel.Default3D()->ListBase, new2D = panel.Default2D()->ListBase;
    EXPECT_TRUE(glIsList(new3D + 95) && glIsList(new2D + 95));
    for (GLuint old : {old3D, old2D}) {   // the old lists are gone unless their names came back
        if (old != new3D && old != new2D) {
            EXPECT_FALSE(glIsList(old));
        }
    }
    // The old default goes even when the new one cannot be built.
    panel.Font3D_NumGylph = 0;
    panel.Font2D_NumGylph = 0;
    panel.Create3DFont();
    panel.Create2DFont();
    EXPECT_EQ(panel.Default3D(), nullptr);
    EXPECT_EQ(panel.Default2D(), nullptr);
    EXPECT_FALSE(glIsList(new3D) || glIsList(new2D));
}

TEST_F(PanelFonts, DefaultFontsFollowTheProperties)
{
    PanelWithFonts panel;
    double size[3] = {-1, -1, -1};
    panel.Get3DTextSize("A", size);   // no default font yet: nothing written
    EXPECT_EQ(size[0], -1.0);

    panel.SetFont3DType(TFont{"Arial", -9, 0, true, false});
    panel.Font3D_FirstGylph = 'A';
    panel.Font3D_NumGylph = 26;
    panel.Font3D_Extrustion = 0.25f;
    panel.SetFont3DFormat(TOpenGLPanel::f_WGL_FONT_LINES);
    panel.Create3DFont();
    ASSERT_NE(panel.Default3D(), nullptr);
    EXPECT_EQ(panel.Default3D()->FirstGlyph, 'A');
    EXPECT_EQ(panel.Default3D()->GlyphCount, 26);
    panel.Get3DTextSize("AB", size);
    double direct[3];
    MeasureOutlineText(panel.Default3D(), "AB", direct);
    EXPECT_EQ(size[0], direct[0]);
    EXPECT_GT(size[0], 0.0);
    EXPECT_EQ(size[2], double(0.25f));
    panel.Get3DTextSize("Ab", size);   // lower case is outside A..Z
    EXPECT_EQ(size[0], 0.0);

    // The bitmap default draws from the raster position.
    panel.Font2D_FirstGylph = 'A';
    panel.Font2D_NumGylph = 26;
    panel.SetFont(TFont{"Arial", -20, 0, false, false});
    panel.Create2DFont();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 64, 0, 32, -1, 1);
    glRasterPos2i(2, 4);
    panel.Draw2DText("HI");
    GLfloat raster[4];
    glGetFloatv(GL_CURRENT_RASTER_POSITION, raster);
    EXPECT_GT(raster[0], 2 + 10.0f);   // moved on by two advances
    panel.Draw3DText("A");             // line lists draw without complaint
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A panel never shown has no context of its own to take the default fonts
// with it: it deletes their lists in the current context, and with none
// current it frees the records and leaves GL alone.
TEST_F(PanelFonts, APanelNeverShownFreesItsDefaultFontsWhenItGoes)
{
    for (bool current : {true, false}) {
        SCOPED_TRACE(current ? "context current" : "no context current");
        GLuint base3D = 0, base2D = 0;
        {
            PanelWithFonts panel;
            panel.Create3DFont();
            panel.Create2DFont();
            ASSERT_NE(panel.Default3D(), nullptr);
            ASSERT_NE(panel.Default2D(), nullptr);
            base3D = panel.Default3D()->ListBase;
            base2D = panel.Default2D()->ListBase;
            if (!current) context.ReleaseCurrent();
        }
        ASSERT_TRUE(context.MakeCurrent());
        EXPECT_EQ(glIsList(base3D) || glIsList(base2D), !current);
    }
}

// Draw3DText draws a text only when every byte is in the font: one byte
// outside its range (a tab, or a code above the last glyph) draws nothing.
TEST_F(PanelFonts, Draw3DTextWithOneByteOutsideTheFontDrawsNothing)
{
    PanelWithFonts panel;
    panel.Create3DFont();
    ASSERT_NE(panel.Default3D(), nullptr);
    ASSERT_EQ(panel.Default3D()->FirstGlyph + panel.Default3D()->GlyphCount, 128);
    auto inked = [&](const char* text) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 64, 0, 32, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslated(2, 4, 0);
        glScaled(20, 20, 1);
        glColor3f(1, 1, 1);
        panel.Draw3DText(text);
        int lit = 0;
        const std::vector<uint8_t> rgb = context.ReadPixelsRGB();
        for (size_t p = 0; p < rgb.size(); p += 3) lit += (rgb[p] | rgb[p + 1] | rgb[p + 2]) != 0;
        return lit;
    };
    EXPECT_GT(inked("II"), 0);
    for (const char* text : {"I\tI", "I\x80", "\x7f\x80", "\x1fI"}) {
        SCOPED_TRACE(::testing::PrintToString(std::string(text)));
        EXPECT_EQ(inked(text), 0);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
