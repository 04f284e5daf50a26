// Face lighting against real lightmaps, and the depth sort: its listed cases,
// stability against a reference stable sort, and a frame of 70,000 faces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "engine/FrameSteps.h"
#include "tests/support/FailingAllocations.h"
#include "tests/support/SceneFixtures.h"

namespace {

// One record of a one-face owner, corners at the given points, colour 31.
struct LitFace {
    T3DObject Owner;
    SceneFace Record{};

    explicit LitFace(Vec3 corner0, Vec3 corner1 = {0, 0, 100}, Vec3 corner2 = {0, 0, 100})
    {
        AddFacingTriangle(Owner, 0, 0, 0);
        Record.Owner = &Owner;
        Record.FaceIndex = 0;
        Record.Color = Color8{31, 31, 31};
        const Vec3 corners[] = {corner0, corner1, corner2};
        for (int k = 0; k < 3; k++) Record.Corner[k] = Vec4{corners[k].x, corners[k].y, corners[k].z, 1};
    }
    void SetNormals(Vec3 face, Vec3 n0, Vec3 n1, Vec3 n2)
    {
        Owner.Faces[0].Normal.World = face;
        Owner.VertexNormals[0].World = n0;
        Owner.VertexNormals[1].World = n1;
        Owner.VertexNormals[2].World = n2;
    }
};

// Light at the origin, default lightmap: the cosine between the light-to-point
// direction and the normal picks row 128 - trunc((c + 1) * 64) of column 128
// (254 at row 128, 127 at row 64, 0 at row 0).
TEST(ShadeFlat, DefaultLightmapRowsRangeAndGuards)
{
    struct Case {
        const char* what;
        Vec3 corner, normal;
        uint8_t lit;
    };
    const Case cases[] = {
        {"facing the light squarely, c = -1", {0, 0, 100}, {0, 0, -1}, 30},
        {"facing away, c = 1", {0, 0, 100}, {0, 0, 1}, 0},
        {"edge-on, c = 0", {0, 0, 100}, {1, 0, 0}, 15},
        {"just inside the range", {0, 0, 499.99f}, {0, 0, -1}, 30},
        {"at the range: unlit", {0, 0, 500}, {0, 0, -1}, 31},
        {"at the light's position: unlit", {0, 0, 0}, {0, 0, -1}, 31},
        {"normal of length 3 toward the light: row 128, not 256", {0, 0, 100}, {0, 0, -3}, 30},
        {"normal of length 3 away: row 0, not -128", {0, 0, 100}, {0, 0, 3}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LitFace face(c.corner);
        face.SetNormals(c.normal, {}, {}, {});
        TLight light;
        Scene640 scene;
        EXPECT_EQ(scene.ShadeFlat(face.Record, &light), 0);
        EXPECT_EQ(face.Record.Color.r, c.lit);
        EXPECT_EQ(face.Record.Color.g, c.lit);
        EXPECT_EQ(face.Record.Color.b, c.lit);
    }
}

TEST(ShadeFlat, SeveralLightsMultiplyInTurn)
{
    LitFace face({0, 0, 100});
    face.SetNormals({0, 0, -1}, {}, {}, {});
    TLight first, second;
    second.Next = &first;
    Scene640 scene;
    scene.ShadeFlat(face.Record, &second);
    EXPECT_EQ(face.Record.Color.r, 29);   // 31 -> 30 -> (254 * 30) >> 8
}

// Per corner from the vertex normals: squarely lit, out of range, facing away.
TEST(ShadeGouraud, IntensityPerCornerFromTheVertexNormals)
{
    LitFace face({0, 0, 100}, {0, 0, 600}, {0, 0, 100});
    face.SetNormals({0, 0, 1}, {0, 0, -1}, {0, 0, -1}, {0, 0, 1});
    TLight light;
    Scene640 scene;
    EXPECT_EQ(scene.ShadeGouraud(face.Record, &light), 0);
    EXPECT_EQ(face.Record.Intensity[0], 30);
    EXPECT_EQ(face.Record.Intensity[1], 31);
    EXPECT_EQ(face.Record.Intensity[2], 0);
    EXPECT_EQ(face.Record.Color.r, 31);   // Draw multiplies colour and intensity
}

// Render runs every pass but the sort four records (or four vertices) at a
// time and the rest one by one; every record must be what the one-record
// steps give it: the key from the clip z of its corners, set-up, lighting
// and the divide, bit for bit. Solids of 4, 6, 8, 12 and 20 vertices (groups
// of four and remainders), three lights in list order: one at a drawn
// corner's clip position whose range cuts through the groups, one without a
// table, one as the application places it.
void CheckRenderAgainstTheSteps(ShadingMode mode)
{
    Scene640 scene;
    scene.SetCameraPosition(0, 0, -600);
    T3DObject solids[5];
    const SolidKind kinds[] = {Tetrahedron, Octahedron, Cube, Icosahedron, Dodecahedron};
    for (int j = 0; j < 5; j++) {
        solids[j].MakeSolid(kinds[j]);
        solids[j].SetColor(31, 31, 31);
        solids[j].SetShading(int32_t(mode));
        solids[j].SetPosition(float(60 * j - 120), float(10 * j), 0);
        solids[j].Rotate(0.3f * float(j), 0.2f, 0.1f);
        scene.AddObject(&solids[j]);
    }
    TLight placed, tableless, nearby;
    placed.SetPosition(0, 0, 250);
    std::free(tableless.Lightmap);
    tableless.Lightmap = nullptr;
    scene.AddLight(&nearby);   // last in the list: its byte shows on faces the others left lit
    scene.AddLight(&tableless);
    scene.AddLight(&placed);
    ASSERT_GT(scene.Render(), 0u);

    // The nearby light sits on corner 0 of a drawn dodecahedron face (its clip
    // position is the same in the next frame) and reaches the closer half of
    // that solid's vertices.
    const T3DObject& d = solids[4];
    const SceneFace* first = std::find_if(scene.FaceBuffer, scene.FaceBuffer + scene.FaceBufferCount,
                                          [&](const SceneFace& r) { return r.Owner == &d; });
    ASSERT_NE(first, scene.FaceBuffer + scene.FaceBufferCount);
    const Vec4 at = d.Vertices[d.Faces[first->FaceIndex].Index[0]].Clip;
    nearby.SetPosition(at.x, at.y, at.z);
    std::vector<float> distances;
    for (uint32_t v = 0; v < d.VertexCount; v++) {
        const Vec4& c = d.Vertices[v].Clip;
        distances.push_back(std::hypot(c.x - at.x, c.y - at.y, c.z - at.z));
    }
    std::sort(distances.begin(), distances.end());
    nearby.Range = distances[distances.size() / 2];
    const uint32_t faces = scene.Render();
    ASSERT_GT(faces, 0u);

    std::vector<uint32_t> seen(5);
    for (uint32_t i = 0; i < faces; i++) {
        const SceneFace& r = scene.FaceBuffer[i];
        SCOPED_TRACE(i);
        SceneFace one{};
        const Face& f = r.Owner->Faces[r.FaceIndex];
        Step::StartRecord(one, r.Owner, r.Owner->Vertices, f, r.FaceIndex);
        scene.SetupFace(one);
        scene.ShadeFace(one, scene.Lights);
        Step::DivideRecord(one);
        EXPECT_EQ(r.Key, one.Key);
        EXPECT_EQ(r.Color.r, one.Color.r);
        EXPECT_EQ(r.Color.g, one.Color.g);
        EXPECT_EQ(r.Color.b, one.Color.b);
        if (mode == ShadingMode::Gouraud) {
            for (int k = 0; k < 3; k++) EXPECT_EQ(r.Intensity[k], one.Intensity[k]) << "corner " << k;
        }
        EXPECT_EQ(0, std::memcmp(r.Corner, one.Corner, sizeof r.Corner));
        seen[size_t(r.Owner - solids)]++;
    }
    for (uint32_t n : seen) EXPECT_GT(n, 0u);   // every solid in view
}

TEST(ShadeFlat, RenderGivesEveryRecordWhatTheOneRecordStepsGive) { CheckRenderAgainstTheSteps(ShadingMode::Flat); }

TEST(ShadeGouraud, RenderGivesEveryRecordWhatTheOneRecordStepsGive) { CheckRenderAgainstTheSteps(ShadingMode::Gouraud); }

// Gouraud reads only the red byte; flat reads all three.
TEST(ShadeFaceDispatch, RedFreeLightmapAndShadingModes)
{
    TLight light;
    for (size_t i = 0; i < TLight::LightmapBytes; i += 3) light.Lightmap[i] = 0;
    struct Case {
        int32_t shading;
        Color8 color;
        uint8_t intensity;
    };
    const Case cases[] = {
        {int32_t(ShadingMode::None), {31, 31, 31}, 0},
        {int32_t(ShadingMode::Flat), {0, 30, 30}, 0},
        {int32_t(ShadingMode::Gouraud), {31, 31, 31}, 0},
        {7, {31, 31, 31}, 0},   // unknown mode: neither lit nor drawn
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shading);
        LitFace face({0, 0, 100});
        face.SetNormals({0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1});
        face.Owner.SetShading(c.shading);
        Scene640 scene;
        EXPECT_EQ(scene.ShadeFace(face.Record, &light), 0);
        EXPECT_EQ(face.Record.Color.r, c.color.r);
        EXPECT_EQ(face.Record.Color.g, c.color.g);
        EXPECT_EQ(face.Record.Color.b, c.color.b);
        if (c.shading == int32_t(ShadingMode::Gouraud)) {
            for (uint8_t i : face.Record.Intensity) EXPECT_EQ(i, c.intensity);
        }
    }
}

// Fills FaceBuffer with the keys (FaceIndex = emission index), sorts, and
// returns the emission indices in the resulting order.
std::vector<uint32_t> SortedOrder(TScene& scene, const std::vector<int32_t>& keys)
{
    for (uint32_t i = 0; i < keys.size(); i++) {
        scene.FaceBuffer[i] = SceneFace{};
        scene.FaceBuffer[i].Key = keys[i];
        scene.FaceBuffer[i].FaceIndex = i;
        scene.FaceBuffer[i].Corner[1].z = float(i);   // whole records move
    }
    EXPECT_EQ(scene.SortFaces(uint32_t(keys.size())), 0);
    std::vector<uint32_t> order;
    for (uint32_t i = 0; i < keys.size(); i++) {
        const SceneFace& f = scene.FaceBuffer[i];
        EXPECT_EQ(f.Corner[1].z, float(f.FaceIndex));
        EXPECT_EQ(f.Key, keys[f.FaceIndex]);
        order.push_back(f.FaceIndex);
    }
    return order;
}

TEST(SortFaces, DescendingByLow16BitsAndStable)
{
    struct Case {
        std::vector<int32_t> keys;
        std::vector<uint32_t> order;
    };
    const Case cases[] = {
        {{}, {}},
        {{42}, {0}},
        {{5, 700, 5, 300}, {1, 3, 0, 2}},
        {{0x0102, 0x0201}, {1, 0}},     // the second byte decides first
        {{0, -1, 65534}, {1, 2, 0}},    // -1 sorts as 0xFFFF
        {{65536, 0, 1}, {2, 0, 1}},     // 65536 sorts like 0
        {{9, 9, 9, 9}, {0, 1, 2, 3}},   // equal keys keep emission order
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.keys));
        Scene640 scene;
        EXPECT_EQ(SortedOrder(scene, c.keys), c.order);
    }
}

// Random keys with many ties and high bits set, against a stable sort on the
// descending 16-bit key: keys over the whole 16-bit range (negatives among
// them) and keys within a depth range of 1500 values (one counting pass), each
// also with the sort's table of key values refused (the two-pass sort alone).
TEST(SortFaces, MatchesAStableDescendingSort)
{
    struct Case {
        const char* keys;
        int32_t span, offset;
        bool tableRefused;
    };
    const Case cases[] = {
        {"whole range", 600 * 0x101, -300 * 0x101, false},
        {"whole range, no table", 600 * 0x101, -300 * 0x101, true},
        {"depth range", 1500, 1000, false},
        {"depth range, no table", 1500, 1000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        std::mt19937 random(7);
        for (int round = 0; round < 20; round++) {
            std::vector<int32_t> keys(100);
            for (int32_t& k : keys) {
                const int32_t step = c.span > 0xFFFF ? 0x101 : 1;
                k = int32_t(random() % uint32_t(c.span / step)) * step + c.offset + int32_t(random() % 3) * 0x10000;
            }
            std::vector<uint32_t> expected(keys.size());
            for (uint32_t i = 0; i < expected.size(); i++) expected[i] = i;
            std::stable_sort(expected.begin(), expected.end(),
                             [&](uint32_t a, uint32_t b) { return uint16_t(keys[a]) > uint16_t(keys[b]); });
            Scene640 scene;
            std::unique_ptr<FailingAllocations> refused;
            if (c.tableRefused) refused = std::make_unique<FailingAllocations>(0, FailingAllocations::Forever);
            EXPECT_EQ(SortedOrder(scene, keys), expected) << "round " << round;
        }
    }
}

// The key of a face whose three corners lie at view depth 100 + 8d, for d =
// 0..99: the clip depth of a corner is linear in its view depth, sin(fov / 2)
// (z - near) / (1 - near / far) with fov the float 0.785375 (sin of half of it
// 0.3826727318), near 1 and far 1000; three corners summed and truncated give
// trunc(113.7675689 + 9.1933389 d). Worked out apart from the engine, in
// 40-digit arithmetic; no sum lies within 0.008 of a whole number, far beyond
// float rounding. A field of view of pi/4 changes one key, a far plane at
// infinity 57, a near plane at 0 59.
// clang-format off
const int32_t KeyAtDepth[100] = {
    113, 122, 132, 141, 150, 159, 168, 178, 187, 196, 205, 214, 224, 233, 242, 251, 260, 270, 279, 288,
    297, 306, 316, 325, 334, 343, 352, 361, 371, 380, 389, 398, 407, 417, 426, 435, 444, 453, 463, 472,
    481, 490, 499, 509, 518, 527, 536, 545, 555, 564, 573, 582, 591, 601, 610, 619, 628, 637, 646, 656,
    665, 674, 683, 692, 702, 711, 720, 729, 738, 748, 757, 766, 775, 784, 794, 803, 812, 821, 830, 840,
    849, 858, 867, 876, 886, 895, 904, 913, 922, 931, 941, 950, 959, 968, 977, 987, 996, 1005, 1014, 1023,
};
// clang-format on

// More records than a 16-bit counter can count: 70,000 faces of one object at
// 100 depths, emitted in shuffled depth order, sort descending and stable.
TEST(SortFaces, FrameOf70000FacesSortsCorrectlyAndStably)
{
    constexpr uint32_t Faces = 70000, Depths = 100;
    Scene640 scene;
    T3DObject object;
    for (uint32_t d = 0; d < Depths; d++) AddFacingTriangle(object, 0, 0, -400.0f + 8.0f * d);
    for (uint32_t i = Depths; i < Faces; i++) {
        const uint32_t base = 3 * ((i * 37) % Depths);
        object.AddFace(base, base + 1, base + 2);
    }
    ASSERT_EQ(object.FaceCount, Faces);
    object.SetPosition(0, 0, 500);
    scene.AddObject(&object);
    ASSERT_EQ(scene.Render(), Faces);

    std::vector<bool> seen(Faces, false);
    for (uint32_t i = 0; i < Faces; i++) {
        const SceneFace& f = scene.FaceBuffer[i];
        ASSERT_LT(f.FaceIndex, Faces);
        ASSERT_FALSE(seen[f.FaceIndex]) << "face " << f.FaceIndex << " twice";
        seen[f.FaceIndex] = true;
        const uint32_t depth = object.Faces[f.FaceIndex].Index[0] / 3;   // vertices 3d..3d+2 lie at depth d
        EXPECT_EQ(f.Key, KeyAtDepth[depth]) << "depth " << depth;
        if (i == 0) continue;
        const SceneFace& before = scene.FaceBuffer[i - 1];
        ASSERT_GE(SortKey(before), SortKey(f)) << i;
        if (SortKey(before) == SortKey(f)) {
            ASSERT_LT(before.FaceIndex, f.FaceIndex) << i;
        }
    }
    EXPECT_GT(scene.FaceBuffer[0].Key, scene.FaceBuffer[Faces - 1].Key);
    EXPECT_EQ(scene.FaceBuffer[0].Key, 1023);          // the farthest depth, d = 99
    EXPECT_EQ(scene.FaceBuffer[Faces - 1].Key, 113);   // the nearest, d = 0
}

}   // namespace
