// HeadlessApp: the application model with its scene, reader and light.
#include "app/HeadlessApp.h"

// The reader dumps every chunk to its trace; here it would bury whatever the
// caller prints, so it goes nowhere.
int HeadlessApp::LoadModelQuietly(const std::string& fileName, std::string* error)
{
    std::FILE* const sink = DiscardedTrace();
    const TraceRedirect quiet(sink != nullptr ? sink : TraceStream());
    return Model.LoadModel(fileName.c_str(), error);
}
