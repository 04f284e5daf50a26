// SceneOptions: what a measured or drawn scene is, as a user sets it (each
// default is the window's start-up state) and as a result file names it.
// Applying it to the application model is measure/Scene.h's work.
#pragma once
#include <cstdint>
#include <string>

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

struct Rgb8 {
    uint8_t r, g, b;
};
// "R,G,B" with three whole numbers 0..255, as the colour dialog gives them;
// false for anything else.
bool ParseRgb8(const std::string& text, Rgb8* rgb);
bool IsRgb8Text(const std::string& text);
