// pelvaro: the test application. Scene, Reader and Light exist before main
// (Application.cpp); main makes the form and runs FLTK's message loop, with
// every exception shown (RunApplication). The program reads no command line.
#include <string>

#include <FL/fl_ask.H>

#include "app/MainFormUnit.h"

int main()
{
    return RunApplication([] { return new TMainForm(Scene, Reader, Light); },
                          [](const std::string& text) { fl_alert("%s", text.c_str()); });
}
