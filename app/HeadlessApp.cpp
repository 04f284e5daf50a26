// HeadlessApp: the application model with its scene, reader and light.
#include "app/HeadlessApp.h"

#include <cstdio>
#include <memory>

// The reader dumps every chunk to its trace; here it would bury whatever the
// caller prints, so it goes nowhere.
int HeadlessApp::LoadModelQuietly(const std::string& fileName, std::string* error)
{
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> sink(std::fopen("/dev/null", "w"), std::fclose);
    const TraceRedirect quiet(sink != nullptr ? sink.get() : TraceStream());
    return Model.LoadModel(fileName.c_str(), error);
}
