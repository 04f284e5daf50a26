// Scene: scene options applied to the application model as the window's
// controls apply them.
#include "measure/Scene.h"

#include <cstdint>
#include <cstdio>

#include "app/ModelFit.h"

const char* const SolidNames[5] = {"tetrahedron", "cube", "octahedron", "dodecahedron", "icosahedron"};
const char* const ShadingNames[3] = {"none", "flat", "gouraud"};

namespace {

struct Rgb8 {
    uint8_t r, g, b;
};

bool ParseRgb8(const std::string& text, Rgb8* rgb)
{
    int r = -1, g = -1, b = -1, used = 0;
    if (std::sscanf(text.c_str(), "%d,%d,%d%n", &r, &g, &b, &used) != 3 || size_t(used) != text.size()) return false;
    if (r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255) return false;
    *rgb = Rgb8{uint8_t(r), uint8_t(g), uint8_t(b)};
    return true;
}

// Index of name in names, or -1.
template <size_t N>
int IndexOf(const char* const (&names)[N], const std::string& name)
{
    for (size_t i = 0; i < N; i++)
        if (name == names[i]) return int(i);
    return -1;
}

int LayoutIndexOf(int objects)
{
    return objects == 1000 ? AppModel::LayoutThousand : objects == 1 ? AppModel::LayoutOne : AppModel::LayoutTen;
}

}   // namespace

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
    if (fit && !model.empty()) text += ", fitted";
    return text;
}

bool ApplyScene(const SceneOptions& o, HeadlessApp* app, std::string* error)
{
    AppModel& model = app->Model;
    const int layoutIndex = LayoutIndexOf(o.layout);
    if (layoutIndex != model.LayoutIndex) model.SelectLayout(layoutIndex);
    const int solid = IndexOf(SolidNames, o.solid);
    if (solid >= 0 && uint32_t(solid + 1) != Dodecahedron) model.MakeSolids(uint32_t(solid + 1));
    const int shading = IndexOf(ShadingNames, o.shading);
    if (shading >= 0) model.SetShading(shading);
    Rgb8 rgb;
    if (!o.color.empty() && ParseRgb8(o.color, &rgb)) model.SetObjectColor(rgb.r, rgb.g, rgb.b);
    if (!o.lightmapColor.empty() && ParseRgb8(o.lightmapColor, &rgb))
        model.FillLightmapColor(rgb.r, rgb.g, rgb.b, nullptr);
    if (!o.model.empty() && app->LoadModelQuietly(o.model, error) != 0) return false;
    if (o.orbit != 0) model.OrbitRadius = float(o.orbit);
    if (!o.model.empty() && o.fit) FitModel(*model.ObjectPool[0], FitRadiusFor(model.LayoutIndex, model.OrbitRadius));
    model.Rotate = o.rotate;
    model.MoveCamera = !o.noMoveCamera;
    return true;
}
