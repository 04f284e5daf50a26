// SceneOptions: the scene's names and its one-line description.
#include "results/SceneOptions.h"

#include <cstdio>

// Holds the names of solids and shadings, checks colour texts and words a scene's description.
// That description is the key results are matched by, so a change of wording separates new results
// from old ones.
const char* const SolidNames[5] = {"tetrahedron", "cube", "octahedron", "dodecahedron", "icosahedron"};
const char* const ShadingNames[3] = {"none", "flat", "gouraud"};

bool ParseRgb8(const std::string& text, Rgb8* rgb)
{
    int r = -1, g = -1, b = -1, used = 0;
    // %n stores the characters consumed and is not counted in the 3; comparing it with the length
    // refuses trailing text such as "1,2,3x".
    if (std::sscanf(text.c_str(), "%d,%d,%d%n", &r, &g, &b, &used) != 3 || size_t(used) != text.size()) return false;
    if (r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255) return false;
    *rgb = Rgb8{uint8_t(r), uint8_t(g), uint8_t(b)};
    return true;
}

bool IsRgb8Text(const std::string& text)
{
    Rgb8 rgb;
    return ParseRgb8(text, &rgb);
}

std::string SceneOptions::Describe() const
{
    std::string text = model.empty() ? std::to_string(layout) + (layout == 1 ? " Object, " : " Objects, ") + solid
                                     : "model " + model + " (layout " + std::to_string(layout) + ")";
    text += ", " + shading + (rotate ? ", rotate" : "") + (noMoveCamera ? ", fixed camera" : ", moving camera");
    if (orbit != 0) text += ", orbit " + std::to_string(orbit);
    if (!color.empty()) text += ", colour " + color;
    if (!lightmapColor.empty()) text += ", lightmap colour " + lightmapColor;
    // Fitting is named only with a model, as it means nothing for the solids.
    if (fit && !model.empty()) text += ", fitted";
    return text;
}
