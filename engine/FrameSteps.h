// FrameSteps: the plain frame. What Render does to one object, one vertex,
// one face and one record, step by step in the frame's order, each step the
// arithmetic every result is fixed to: floats where a value is stored, double
// in between, truncations where the sums are taken apart. Read this first.
//
// The passes that run these steps over whole arrays (TscenePipeline.cpp,
// TsceneShade.cpp, TsceneSort.cpp) mostly take four records side by side in
// vector lanes (Lanes.h) and ask for cache lines ahead (LookAhead.h). Each
// says which step its lanes reproduce, and the tests hold them to these bit
// for bit. The records left over after a pass's last whole four, and the
// frames where a pass cannot take its fast form (no room for its list or its
// scratch), go through these steps themselves.
//
// Each pass says what bounds it, arithmetic or memory. The figures behind
// that (each pass's share of the frame, its time per face with the scene in
// the L2 against 1000 objects) and what was tried in each pass are in the
// dated profile note docs/engine-profile.md, with the machine and compiler
// they hold for.
#pragma once

#include <cmath>
#include <cstdint>

#include "engine/Tscene.h"

namespace Step {

// ---- The object pass: a sphere test per object, then its vertices and normals

// The object's bounding sphere against the view volume, its centre in clip
// space, in double. The radius is compared unscaled with clip-space
// distances, without the projection's scale factors.
inline bool SphereInView(const Matrix4x1& centre, float radius)
{
    const double x = centre.x, y = centre.y, z = centre.z, w = centre.w, r = radius;
    if (x - r > w || -w > x + r) return false;
    if (y - r > w || -w > y + r) return false;
    if (z - r > w || z + r < 0) return false;
    return true;
}

// A vertex of a visible object: world, then view (the camera subtracted in
// float first), then clip.
inline void TransformVertex(Vertex& v, const Matrix4x4& world, const Matrix4x4& view, const Matrix4x1& camera,
                            const Matrix4x4& projection)
{
    T3DObject::TransformToWorld(v, world);
    T3DObject::TransformToView(v, view, camera);
    T3DObject::TransformToClip(v, projection);
}

// A vertex normal or a face normal: a direction, so only rotated (the world
// matrix with its translation cleared).
inline void RotateNormal(Vertex& normal, const Matrix4x4& rotation) { T3DObject::TransformToWorld(normal, rotation); }

// ---- The cull: a back-face test per face, a record started for each one kept

// The camera seen from the object's centre, in double: every face of the
// object is judged from its centre, not from the face.
struct CameraFromCentre {
    double x, y, z;
};

inline CameraFromCentre CameraFrom(const Vec3& camera, const T3DObject& object)
{
    return CameraFromCentre{double(camera.x) - object.Position.x, double(camera.y) - object.Position.y,
                            double(camera.z) - object.Position.z};
}

// d = (camera - centre) . normal, summed x, y, z in double and rounded to
// float; the face is kept when d > 0 (not back-facing, not edge-on).
inline bool FacesCamera(const Vec3& worldNormal, const CameraFromCentre& c)
{
    const float d = float((c.x * worldNormal.x + c.y * worldNormal.y) + c.z * worldNormal.z);
    return d > 0.0f;
}

// A face naming a vertex beyond the mesh is never emitted: nothing may read
// outside the vertex array.
inline bool CornersInMesh(const Face& face, uint32_t vertexCount)
{
    return face.Index[0] < vertexCount && face.Index[1] < vertexCount && face.Index[2] < vertexCount;
}

// Face i of the owner: its normal rotated (by the owner's world matrix, which
// the object pass has left as its rotation alone), then kept when it faces
// the camera and names only vertices of the mesh.
inline bool KeepsFace(T3DObject& owner, uint32_t i, const CameraFromCentre& camera)
{
    Face& face = owner.Faces[i];
    RotateNormal(face.Normal, owner.WorldMatrix);
    return FacesCamera(face.Normal.World, camera) && CornersInMesh(face, owner.VertexCount);
}

// The depth key: truncation toward zero of the corners' summed clip z (larger
// is farther). Sums outside int32 (only from absurd coordinates) saturate
// instead of being undefined; NaN gives 0.
inline int32_t DepthKey(const Vertex* vertices, const Face& face)
{
    const double sum =
        (double(vertices[face.Index[0]].Clip.z) + vertices[face.Index[1]].Clip.z) + vertices[face.Index[2]].Clip.z;
    if (__builtin_expect(sum > -2147483649.0 && sum < 2147483648.0, 1)) return int32_t(sum);   // truncates into int32
    if (sum != sum) return 0;
    return sum > 0 ? INT32_MAX : INT32_MIN;
}

// A kept face's record as the cull emits it: key, face and owner. The rest
// comes later in the frame.
inline void StartRecord(SceneFace& record, T3DObject* owner, const Vertex* vertices, const Face& face, uint32_t i)
{
    record.Key = DepthKey(vertices, face);
    record.FaceIndex = i;
    record.Owner = owner;
}

// ---- Set-up: the record's corners and colour

inline void SetupRecord(SceneFace& record, const Face* faces, const Vertex* vertices)
{
    const Face& face = faces[record.FaceIndex];
    record.Corner[0] = vertices[face.Index[0]].Clip;
    record.Corner[1] = vertices[face.Index[1]].Clip;
    record.Corner[2] = vertices[face.Index[2]].Clip;
    record.Color = face.Color;
}

// ---- Lighting: a table lookup per light. The cosine between the unit
// light-to-point direction and a normal picks a row of the lightmap's column
// 128, and the bytes there scale a colour (flat) or an intensity (Gouraud).

constexpr int LightmapColumn = 128;   // lighting reads this column only
constexpr int LightmapRowBytes = 256 * 3;
constexpr uint8_t FullIntensity = 31;

// A byte scaled by a lightmap byte: (m * v) >> 8.
inline uint8_t Scaled(uint8_t v, uint8_t m) { return uint8_t((m * v) >> 8); }

// A colour scaled by a lightmap entry (red, green, blue), channel by channel.
inline void ScaleColor(Color8& color, const uint8_t* m)
{
    color = Color8{Scaled(color.r, m[0]), Scaled(color.g, m[1]), Scaled(color.b, m[2])};
}

// The lightmap entry (red, green, blue) for scaled = (c + 1) * 64 of a cosine
// c: row 128 - t, t = trunc(scaled). t is held to 0..128 so that a normal
// longer than 1, or rounding past it, never reads outside the table.
inline const uint8_t* LightmapRow(const TLight& light, double scaled)
{
    int t = 0;
    if (scaled >= 128.0) t = 128;
    else if (scaled > 0.0) t = int(scaled);   // NaN and negatives stay 0
    return light.Lightmap + (128 - t) * LightmapRowBytes + LightmapColumn * 3;
}

// The lightmap entry of one light for a point (the record's clip-space
// corner, which the lighting compares with the light's position as given)
// and a normal, or null when the light leaves the point as it is: at or
// beyond its range, exactly at its position (no direction), or without a
// table. Differences and quotients in float, sums in double.
inline const uint8_t* LightAt(const TLight& light, const Vec4& point, const Vec3& normal)
{
    if (light.Lightmap == nullptr) return nullptr;
    const float dx = point.x - light.Position.x, dy = point.y - light.Position.y, dz = point.z - light.Position.z;
    const float dist = float(std::sqrt((double(dx) * dx + double(dy) * dy) + double(dz) * dz));
    if (!(dist < light.Range)) return nullptr;
    if (dist == 0.0f) return nullptr;
    const float ux = dx / dist, uy = dy / dist, uz = dz / dist;
    const double c = (double(ux) * normal.x + double(uy) * normal.y) + double(uz) * normal.z;
    return LightmapRow(light, (c + 1.0) * 64.0);
}

// A flat record: one colour from corner 0 and the face normal, each light in
// list order scaling the colour channel by channel.
inline void LightFlat(SceneFace& record, const Vec3& faceNormal, const TLight* lights)
{
    for (const TLight* light = lights; light != nullptr; light = light->Next) {
        const uint8_t* m = LightAt(*light, record.Corner[0], faceNormal);
        if (m != nullptr) ScaleColor(record.Color, m);
    }
}

// A Gouraud corner: full intensity scaled by each light's red byte in list
// order. It depends on the corner's vertex alone (its clip position and its
// vertex normal).
inline uint8_t CornerIntensity(const Vec4& point, const Vec3& normal, const TLight* lights)
{
    uint8_t intensity = FullIntensity;
    for (const TLight* light = lights; light != nullptr; light = light->Next) {
        const uint8_t* m = LightAt(*light, point, normal);
        if (m != nullptr) intensity = Scaled(intensity, m[0]);
    }
    return intensity;
}

// A Gouraud record: an intensity per corner. Color keeps the face colour,
// which Draw multiplies per corner.
inline void LightGouraud(SceneFace& record, const T3DObject& owner, const TLight* lights)
{
    const Face& face = owner.Faces[record.FaceIndex];
    for (int k = 0; k < 3; k++)
        record.Intensity[k] = CornerIntensity(record.Corner[k], owner.VertexNormals[face.Index[k]].World, lights);
}

// ---- The sort: back to front by the low 16 bits of the key, stable

inline uint32_t SortKey(int32_t key) { return uint32_t(key) & 0xFFFFu; }

// ---- The divide: normalised screen coordinates

// x / w where the quotient is finite, else 0 (the screen centre): a corner in
// the camera's plane (w = 0), or so close to it that the quotient overflows,
// never hands inf or NaN to the drawing step.
inline float FiniteQuotient(float numerator, float w)
{
    const float q = numerator / w;
    return q - q == 0.0f ? q : 0.0f;
}

// x / w and -y / w of each corner (y grows downward in view space, upward on
// the screen); z and w stay the clip-space values.
inline void DivideRecord(SceneFace& record)
{
    for (Vec4& corner : record.Corner) {
        const float x = FiniteQuotient(corner.x, corner.w);
        const float y = FiniteQuotient(-corner.y, corner.w);
        corner.x = x;
        corner.y = y;
    }
}

}   // namespace Step
