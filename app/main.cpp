// pelvaro: the test application. Scene, Reader and Light exist before main
// (Application.cpp); main makes the form and runs FLTK's message loop, with
// every exception shown (RunApplication). The program reads no command line;
// without an X display it says so on standard error and ends with status 1.
// Load Model's trace reaches standard output only where it was redirected.
#include <cstdio>
#include <string>

#include <FL/fl_ask.H>

#include "app/MainFormUnit.h"

int main()
{
    ChooseWindowTrace();
    std::string error;
    if (!OpenDisplay(&error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return RunApplication([] { return new TMainForm(Scene, Reader, Light); },
                          [](const std::string& text) { fl_alert("%s", text.c_str()); });
}
