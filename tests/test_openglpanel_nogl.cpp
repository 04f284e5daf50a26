// An 8-bit Xvfb offers no GLX at all: the panel reports the step that failed,
// then that no context was made, and the window and the program carry on.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <FL/Fl.H>

#include "app/MainFormUnit.h"
#include "engine/Tscene.h"
#include "glpanel/Openglpanel.h"
#include "import3ds/T3dsreader.h"
#include "tests/support/XvfbEnvironment.h"

// One 8-bit X server for the whole program.
static const auto* const Registered = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment(8));

TEST(PanelWithoutGlx, ReportsTheFailedStepAndTheProgramGoesOn)
{
    std::vector<std::string> messages;
    SetPanelMessageFunction([&](const std::string& t) { messages.push_back(t); });
    int inits = 0, paints = 0;
    TScene scene;
    T3DSReader reader;
    TLight light;
    TMainForm form(&scene, &reader, &light);
    form.OpenGLPanel1->OnInit = [&](TOpenGLPanel*) { inits++; };
    form.OpenGLPanel1->OnPaint = [&](TOpenGLPanel*) { paints++; };
    form.show();
    for (int i = 0; i < 5; i++) Fl::check();

    EXPECT_EQ(messages, (std::vector<std::string>{"ChoosePixelFormat:0", "Open GL Context Create Failed"}));
    EXPECT_TRUE(form.OpenGLPanel1->shown());   // the window exists all the same
    EXPECT_FALSE(form.OpenGLPanel1->HasContext());

    for (int frame = 0; frame < 3; frame++) {   // the loop's body runs; painting is skipped
        form.RunFrame();
        Fl::check();
    }
    EXPECT_EQ(form.Model.FrameCount, 3);
    EXPECT_EQ(inits + paints, 0);
    EXPECT_EQ(messages.size(), 2u);   // no message per frame
    form.Button8Click();
    EXPECT_FALSE(form.shown());
    SetPanelMessageFunction(nullptr);
}
