// pelvaro_gui_fps: the frame rate of the test application's own Start loop
// (RunFrame and one Fl::check per frame, painting through the GLX panel) for
// each layout, on a private Xvfb. A measuring tool, not a test: run it on a
// quiet machine.   pelvaro_gui_fps [seconds per run, default 5] [--gauges]
// --gauges turns "CPU Usage" on and adds the six gauges of the last frame.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <FL/Fl.H>

#include "app/MainFormUnit.h"
#include "tests/support/XvfbServer.h"

namespace {

void StopLoop(void*) { MainForm->Button7Click(); }

void Choose(Fl_Round_Button* b)
{
    b->setonly();
    b->do_callback();
}

}   // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    const bool gauges = argc > 2 && std::strcmp(argv[2], "--gauges") == 0;
    XvfbServer server;
    if (!server.Ok()) {
        std::fprintf(stderr, "pelvaro_gui_fps: %s\n", server.Error().c_str());
        return 1;
    }
    MainForm = new TMainForm(Scene, Reader, Light);
    MainForm->show();
    for (int i = 0; i < 5; i++) Fl::check();
    if (!MainForm->OpenGLPanel1->HasContext()) {
        std::fprintf(stderr, "pelvaro_gui_fps: the panel has no OpenGL context\n");
        return 1;
    }
    const char* layouts[] = {"1000 Objects", "10 Objects", "1 Object"};
    struct Shading {
        const char* name;
        Fl_Round_Button* button;
    };
    const Shading shadings[] = {{"Flat", MainForm->RadioButton1}, {"Gouraud", MainForm->RadioButton2}};
    MainForm->CheckBox3->value(gauges ? 1 : 0);
    std::printf("%-13s %-8s %9s %8s %7s", "layout", "shading", "fps", "frames", "faces");
    if (gauges) std::printf(" %5s %5s %5s %5s %5s %6s", "trans", "cull", "clip", "sort", "shade", "raster");
    std::printf("\n");
    for (const Shading& s : shadings) {
        Choose(s.button);
        for (int layout = 0; layout < 3; layout++) {
            Choose(MainForm->RadioGroup1->Item(layout));
            Fl::add_timeout(seconds, StopLoop);
            MainForm->Button6Click();
            std::printf("%-13s %-8s %9s %8d %7s", layouts[layout], s.name, MainForm->Label1->label(),
                        MainForm->Model.FrameCount, MainForm->Label4->label());
            if (gauges)
                std::printf(" %5d %5d %5d %5d %5d %6d", MainForm->TransGauge->Progress(),
                            MainForm->CullGauge->Progress(), MainForm->ClipGauge->Progress(),
                            MainForm->SortGauge->Progress(), MainForm->ShadeGauge->Progress(),
                            MainForm->RasterGauge->Progress());
            std::printf("\n");
            std::fflush(stdout);
        }
    }
    MainForm->Button8Click();
    return 0;
}
