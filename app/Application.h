// Application: what the test application is made of around its form: the
// scene, reader and light made before main, the form once made, FLTK's own
// dialogs for the form, and the program's life (RunApplication).
#pragma once
#include <functional>
#include <string>

class TScene;
class T3DSReader;
class TLight;
class TMainForm;
struct TFormDialogs;

// Made by static initialisation before main, in this order; main hands them
// to the form.
extern TScene* Scene;
extern T3DSReader* Reader;
extern TLight* Light;

extern TMainForm* MainForm;

// The open dialog's filter, shown as "3D studio files (*.3DS)": .3ds in any
// letter case.
extern const char* const ModelFileFilter;         // "3D studio files \t*.3DS"
extern const char* const ModelFilePattern;        // the pattern part alone
extern const char* const ModelDefaultExtension;   // ".3ds"

// The open dialog's default extension: a name whose last part has no
// extension gets ".3ds", unless a file of that very name exists (it was
// picked, not typed). Any other name is returned as it is.
std::string WithDefaultExtension(const std::string& fileName);

// The form's dialogs as FLTK shows them: its colour chooser, the desktop's
// file chooser for .3ds files, an alert box for messages.
TFormDialogs FltkDialogs();

// The window's loads write the reader's trace to standard output when it was
// redirected into a regular file or a pipe (`pelvaro > trace.txt`, `pelvaro |
// less`), and nowhere when it is a terminal, a socket (a desktop session's
// journal), anything else or closed: a windowed program's output goes nowhere
// unless it was redirected. Decided once: main calls it first of all, as a
// closed standard output's number goes to the next file opened, the X
// connection among them. With a pipe, a reader that has gone (`pelvaro |
// head`) makes the trace's writes fail instead of ending the program.
void ChooseWindowTrace();

// Opens FLTK's connection to the X display. False, with one line for the
// user in *error that names the DISPLAY problem and points to pelvaro-cli,
// when there is none (FLTK alone would end the program with a bare "Can't
// open display").
bool OpenDisplay(std::string* error);

// The program's life: makes the form with makeForm and shows it, then runs
// FLTK's loop until no window is shown (status 0). An exception while the
// form is made or shown is shown with show and ends the program with status
// 1; one from a handler is shown and the loop goes on.
int RunApplication(const std::function<TMainForm*()>& makeForm,
                   const std::function<void(const std::string& text)>& show);
