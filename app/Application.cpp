// Application: the program's objects, FLTK's dialogs and its message loop.
#include "app/Application.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <exception>

#include <FL/Fl.H>
#include <FL/Fl_Color_Chooser.H>
#include <FL/Fl_Native_File_Chooser.H>
#include <FL/fl_ask.H>

#include "app/MainFormUnit.h"
#include "engine/T3dobject.h"
#include "engine/Tscene.h"
#include "import3ds/T3dsreader.h"

// Static initialisation, before main: the scene, the reader, the light, in
// this order (one translation unit keeps the order).
TScene* Scene = new TScene;
T3DSReader* Reader = new T3DSReader;
TLight* Light = new TLight;

TMainForm* MainForm = nullptr;

// FLTK shows a filter "Name\tPattern" as "Name(Pattern)", and its match
// ignores letter case: "*.3DS" takes .3ds, .3DS and .3Ds alike.
const char* const ModelFilePattern = "*.3DS";
const char* const ModelFileFilter = "3D studio files \t*.3DS";
const char* const ModelDefaultExtension = ".3ds";

std::string WithDefaultExtension(const std::string& fileName)
{
    const size_t slash = fileName.rfind('/');
    const size_t base = slash == std::string::npos ? 0 : slash + 1;
    if (base == fileName.size() || fileName.find('.', base) != std::string::npos) return fileName;
    struct stat status;
    if (stat(fileName.c_str(), &status) == 0) return fileName;   // an existing file, picked as it is
    return fileName + ModelDefaultExtension;
}

namespace {

// A regular file or a pipe; false for any other kind and for no descriptor.
bool IsFileOrPipe(int fd)
{
    struct stat status;
    return fstat(fd, &status) == 0 && (S_ISREG(status.st_mode) || S_ISFIFO(status.st_mode));
}

}   // namespace

void ChooseWindowTrace()
{
    if (!IsFileOrPipe(STDOUT_FILENO)) {
        SetTraceStream(DiscardedTrace());
        return;
    }
    std::signal(SIGPIPE, SIG_IGN);
}

namespace {

bool ChooseColor(uint8_t& red, uint8_t& green, uint8_t& blue)
{
    return fl_color_chooser("Color", red, green, blue, 1) != 0;
}

bool OpenModel(std::string& fileName)
{
    Fl_Native_File_Chooser chooser;
    chooser.title("Open");
    chooser.type(Fl_Native_File_Chooser::BROWSE_FILE);
    chooser.filter(ModelFileFilter);
    // The current folder, as the platform's open dialog starts; left alone,
    // GTK's chooser opens on its "Recently Used" list.
    char folder[PATH_MAX];
    if (getcwd(folder, sizeof folder) != nullptr) chooser.directory(folder);
    if (chooser.show() != 0 || chooser.filename() == nullptr) return false;
    fileName = chooser.filename();
    return true;
}

void ShowMessage(const std::string& text) { fl_alert("%s", text.c_str()); }

}   // namespace

TFormDialogs FltkDialogs() { return TFormDialogs{ChooseColor, OpenModel, ShowMessage}; }

int RunApplication(const std::function<TMainForm*()>& makeForm,
                   const std::function<void(const std::string& text)>& show)
{
    try {
        MainForm = makeForm();
        MainForm->show();
    } catch (const std::exception& e) {
        show(std::string("The window could not be made: ") + e.what());
        return 1;
    }
    for (;;) {
        try {
            Fl::run();   // returns once no window is shown: Exit, or the window closed
            return 0;
        } catch (const std::exception& e) {
            show(e.what());   // shown, then the loop goes on, as for any message
        }
    }
}
