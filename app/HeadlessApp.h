// HeadlessApp: the test application without its window. The scene, reader
// and light it is given at start-up and the application model over them,
// after FormCreate, as pelvaro-cli and the measuring library drive it.
#pragma once
#include <string>

#include "app/AppModel.h"
#include "engine/Tscene.h"
#include "import3ds/T3dsreader.h"

struct HeadlessApp {
    TScene Scene;
    T3DSReader Reader;
    TLight Light;
    AppModel Model{&Scene, &Reader, &Light};

    HeadlessApp() { Model.FormCreate(); }
    // Load Model without the reader's trace on standard output (the trace has
    // its own command); 0 or the errno of a file that cannot be opened, with
    // the reason in *error.
    int LoadModelQuietly(const std::string& fileName, std::string* error);
};
