// pelvaro: the test application. Scene, Reader and Light exist before main
// (MainFormUnit.cpp); main makes the form and runs FLTK's message loop. The
// program reads no command line.
#include <exception>

#include <FL/Fl.H>
#include <FL/fl_ask.H>

#include "app/MainFormUnit.h"

int main()
{
    MainForm = new TMainForm;
    MainForm->show();
    for (;;) {
        try {
            Fl::run();   // returns once no window is shown: Exit, or the window closed
            return 0;
        } catch (const std::exception& e) {
            fl_alert("%s", e.what());   // shown, then the loop goes on, as for any message
        }
    }
}
