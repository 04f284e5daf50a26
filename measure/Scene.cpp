// Scene: scene options applied to the application model as the window's
// controls apply them.
#include "measure/Scene.h"

#include <cstdint>

#include "app/ModelFit.h"

namespace {

// Index of name in names, or -1.
template <size_t N>
int IndexOf(const char* const (&names)[N], const std::string& name)
{
    for (size_t i = 0; i < N; i++)
        if (name == names[i]) return int(i);
    return -1;
}

// Any count other than 1000 or 1 selects the layout of ten.
int LayoutIndexOf(int objects)
{
    return objects == 1000 ? AppModel::LayoutThousand : objects == 1 ? AppModel::LayoutOne : AppModel::LayoutTen;
}

}   // namespace

bool ApplyScene(const SceneOptions& o, HeadlessApp* app, std::string* error)
{
    AppModel& model = app->Model;
    const int layoutIndex = LayoutIndexOf(o.layout);
    if (layoutIndex != model.LayoutIndex) model.SelectLayout(layoutIndex);
    const int solid = IndexOf(SolidNames, o.solid);
    // Solid ids are the list index plus one. An unknown name changes nothing, and neither does the
    // dodecahedron, which the model is expected to hold already.
    if (solid >= 0 && uint32_t(solid + 1) != Dodecahedron) model.MakeSolids(uint32_t(solid + 1));
    const int shading = IndexOf(ShadingNames, o.shading);
    if (shading >= 0) model.SetShading(shading);
    Rgb8 rgb;
    // A colour that ParseRgb8 rejects is passed over without an error.
    if (!o.color.empty() && ParseRgb8(o.color, &rgb)) model.SetObjectColor(rgb.r, rgb.g, rgb.b);
    if (!o.lightmapColor.empty() && ParseRgb8(o.lightmapColor, &rgb))
        model.FillLightmapColor(rgb.r, rgb.g, rgb.b, nullptr);
    // The one step that can fail. By then layout, solid, shading and colours are already applied,
    // while orbit, rotation and camera are not.
    if (!o.model.empty() && app->LoadModelQuietly(o.model, error) != 0) return false;
    if (o.orbit != 0) model.OrbitRadius = float(o.orbit);
    // Must follow the orbit assignment, since the fit radius depends on it.
    if (!o.model.empty() && o.fit) FitModel(*model.ObjectPool[0], FitRadiusFor(model.LayoutIndex, model.OrbitRadius));
    model.Rotate = o.rotate;
    model.MoveCamera = !o.noMoveCamera;
    return true;
}
