// Worker: this build resident for a comparison with another one, as
// pelvaro-cli worker runs it. It answers the commands of measure/ChildBuild.h
// one line at a time. Each scene is set up and warmed up once and kept; each
// turn measures its next frames, so that two builds asked alike draw the same
// frames in the same order.
#pragma once
#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "measure/Measurement.h"
#include "measure/Scene.h"

// Reads a scene command's FLAGS (bench's scene and measure flags, as a
// command line) into the options; false with the reason in *error.
using SceneFlagsReader =
    std::function<bool(const std::string& flags, SceneOptions* scene, MeasureOptions* measure, std::string* error)>;

class Worker {
public:
    // noContext: why there is no GL context; empty: there is one.
    Worker(std::string noContext, SceneFlagsReader readFlags);

    // The answer to one command line; quit is set by "quit".
    nlohmann::ordered_json Answer(const std::string& line, bool* quit);

private:
    // A scene set up once; its turns go on along its paths.
    struct ResidentScene {
        std::unique_ptr<HeadlessApp> app;
        MeasureOptions measure;
        std::unique_ptr<HeadlessFrameTarget> target;   // null with --no-draw
        RunRecord run;                                 // the last turn's frames; their room is kept
    };

    nlohmann::ordered_json SetUp(const std::string& id, const std::string& flags);
    nlohmann::ordered_json Turn(const std::string& id, const std::string& count);

    std::string noContext_;
    SceneFlagsReader readFlags_;
    std::map<std::string, ResidentScene> scenes_;
};
