// FitModel: any mesh, of any scale and place, ends centred at the origin with
// the chosen bounding radius; its faces keep their colours and directions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/ModelFit.h"
#include "app/AppModel.h"
#include "import3ds/T3dsreader.h"
#include "tests/support/Models.h"

namespace {

// Centre of the bounding box and greatest distance from the origin, in double.
void ExpectFitted(const T3DObject& obj, float radius)
{
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300}, farthest = 0.0;
    for (uint32_t i = 0; i < obj.VertexCount; i++) {
        const Vec3& v = obj.Vertices[i].Local;
        const double p[3] = {v.x, v.y, v.z};
        for (int a = 0; a < 3; a++) lo[a] = std::min(lo[a], p[a]), hi[a] = std::max(hi[a], p[a]);
        farthest = std::max(farthest, std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]));
    }
    for (int a = 0; a < 3; a++) EXPECT_NEAR((lo[a] + hi[a]) / 2, 0.0, radius * 1e-5) << "axis " << a;
    EXPECT_NEAR(farthest, radius, radius * 1e-5);
    EXPECT_FLOAT_EQ(obj.Radius, float(farthest));
    EXPECT_TRUE(obj.NormalsValid);
}

// A cube of edge 2 x half, corner at offset, with one face coloured apart.
void MakeCube(T3DObject& obj, double half, double ox, double oy, double oz)
{
    obj.MakeSolid(Cube);
    for (uint32_t i = 0; i < obj.VertexCount; i++) {
        const Vec3 v = obj.Vertices[i].Local;
        obj.SetVertex(i, float(v.x / std::fabs(v.x) * half + ox), float(v.y / std::fabs(v.y) * half + oy),
                      float(v.z / std::fabs(v.z) * half + oz));
    }
    obj.Faces[0].Color = Color8{1, 2, 3};
}

TEST(ModelFit, TinyAndHugeMeshesEndCentredWithTheChosenRadius)
{
    struct Case {
        double half, ox, oy, oz;
        float radius;
    };
    const Case cases[] = {{0.001, 1000.0, -5.0, 3.0, 60.0f},      // tiny and far from the origin
                          {4.0e5, -2.0e6, 7.0e5, 1.0e5, 60.0f},   // huge
                          {1.0, 0.0, 0.0, 0.0, 30.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.half);
        T3DObject obj;
        MakeCube(obj, c.half, c.ox, c.oy, c.oz);
        Face before[12];
        std::copy(obj.Faces, obj.Faces + 12, before);
        FitModel(obj, c.radius);
        ExpectFitted(obj, c.radius);
        for (uint32_t f = 0; f < obj.FaceCount; f++) {
            EXPECT_EQ(obj.Faces[f].Color.r, before[f].Color.r) << f;
            const Vec3 a = obj.Faces[f].Normal.Local, b = before[f].Normal.Local;
            EXPECT_NEAR(double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z, 1.0, 1e-5) << f;   // same direction
        }
        EXPECT_EQ(obj.Faces[0].Color.b, 3);
    }
    T3DObject empty;
    FitModel(empty, 60.0f);
    EXPECT_EQ(empty.VertexCount, 0u);
}

TEST(ModelFit, RadiusFollowsTheLayoutsCamera)
{
    EXPECT_FLOAT_EQ(FitRadiusFor(AppModel::LayoutTen, 200.0f), float(0.3 * std::sqrt(200.0 * 200.0 + 225.0)));
    EXPECT_FLOAT_EQ(FitRadiusFor(AppModel::LayoutOne, 100.0f), 30.0f);
    EXPECT_FLOAT_EQ(FitRadiusFor(AppModel::LayoutThousand, 200.0f), float(0.3 * std::sqrt(400000.0)));
}

// Every real file with vertices, from half-diagonals under one unit to
// hundreds of thousands.
TEST(ModelFit, RealFiles)
{
    const std::filesystem::path dir = PELVARO_MODELS_DIR;
    REQUIRE_MODEL(dir.string());
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> sink(std::fopen("/dev/null", "w"), std::fclose);
    const TraceRedirect quiet(sink.get());
    int fitted = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::string ext = entry.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
        if (ext != ".3ds") continue;
        SCOPED_TRACE(entry.path().filename().string());
        T3DSReader reader;
        T3DObject obj;
        if (reader.Load(entry.path().c_str(), &obj) != 0 || obj.VertexCount == 0) continue;
        FitModel(obj, 60.0f);
        ExpectFitted(obj, 60.0f);
        fitted++;
    }
    EXPECT_GE(fitted, 10);
}

}   // namespace
