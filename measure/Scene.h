// Scene: what a measured or drawn scene is. The options a user sets (each
// default is the window's start-up state), applied to the application model
// exactly as the window's controls would apply them.
#pragma once
#include <string>
#include <vector>

#include "app/HeadlessApp.h"

struct SceneOptions {
    int layout = 10;   // objects: 1000, 10 or 1
    std::string solid = "dodecahedron";
    std::string shading = "flat";
    bool rotate = false;
    bool noMoveCamera = false;
    int orbit = 0;               // track bar 10..500; 0: as the layout sets it
    std::string color;           // "R,G,B", 8-bit; empty: white
    std::string lightmapColor;   // "R,G,B", 8-bit; empty: the default lightmap
    std::string model;           // .3ds file; empty: the solids
    bool fit = false;            // centre and scale the model for the layout's camera

    std::string Describe() const;   // one line: "10 Objects, dodecahedron, flat, ..."
};

extern const char* const SolidNames[5];     // "tetrahedron" .. "icosahedron", in SolidKind order
extern const char* const ShadingNames[3];   // "none", "flat", "gouraud", in ShadingMode order

// "R,G,B" with three whole numbers 0..255, as the colour dialog gives them.
bool IsRgb8Text(const std::string& text);

// Sets the controls as the options say, in the order a user would: layout,
// solid, shading, colours, model, track bar. False with the reason in *error
// when the model file cannot be opened.
bool ApplyScene(const SceneOptions& options, HeadlessApp* app, std::string* error);
