// Application: the program's objects, FLTK's dialogs and its message loop.
#include "app/Application.h"

#include <sys/stat.h>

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

const char* const ModelFilePattern = "*.[3][dD][sS]";
const char* const ModelFileFilter = "3D studio files (*.3DS)\t*.[3][dD][sS]";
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
