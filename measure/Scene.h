// Scene: the scene options (results/SceneOptions.h) applied to the
// application model exactly as the window's controls would apply them.
#pragma once
#include <string>

#include "app/HeadlessApp.h"
#include "results/SceneOptions.h"

// Sets the controls as the options say, in the order a user would: layout,
// solid, shading, colours, model, track bar. False with the reason in *error
// when the model file cannot be opened.
bool ApplyScene(const SceneOptions& options, HeadlessApp* app, std::string* error);
