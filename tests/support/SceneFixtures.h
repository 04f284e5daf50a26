// Small fixtures shared by the scene's tests: a 640 x 480 scene, facing
// triangles, the start-up ring of dodecahedra, and a clock that steps.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/ProgramClock.h"
#include "engine/T3dobject.h"
#include "engine/Tscene.h"

// The application's viewport, camera at the origin looking along +z.
struct Scene640 : TScene {
    Scene640() { SetViewport(640, 480); }
};

// Appends a triangle in the plane z whose normal is (0, 0, -1): it faces a
// camera on the -z side of the object's centre.
inline void AddFacingTriangle(T3DObject& o, float x, float y, float z, float size = 1.0f)
{
    const uint32_t base = o.VertexCount;
    o.AddVertex(x, y, z);
    o.AddVertex(x, y + size, z);
    o.AddVertex(x + size, y, z);
    o.AddFace(base, base + 1, base + 2);
}

// The application's start-up state: ten dodecahedra on the ring of radius 150,
// camera at (0, 0, -600), the light at (0, 0, 250).
struct StartupScene {
    Scene640 Scene;
    T3DObject Solids[10];
    TLight Light;

    StartupScene()
    {
        for (int j = 0; j < 10; j++) {
            Solids[j].MakeSolid(Dodecahedron);
            Solids[j].SetColor(31, 31, 31);
            Solids[j].SetPosition(float(150 * std::sin(0.628 * j)), 0, float(150 * std::cos(0.628 * j)));
            Scene.AddObject(&Solids[j]);
        }
        Scene.AddLight(&Light);
        Scene.SetCameraPosition(0, 0, -600);
        Light.SetPosition(0, 0, 250);
    }
};

// While alive, the stage clock reads 0, 1, 3, 7, 15, ... (2^k - 1 at the
// k-th reading), so every stage time names the readings it was formed from.
struct SteppingClock {
    int Readings = 0;
    SteppingClock()
    {
        SetStageClock([this] { return double((1u << Readings++) - 1); });
    }
    ~SteppingClock() { SetStageClock({}); }
};

inline uint16_t SortKey(const SceneFace& f) { return uint16_t(uint32_t(f.Key) & 0xFFFF); }

inline bool Finite(const Vec4& c)
{
    return std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z) && std::isfinite(c.w);
}
