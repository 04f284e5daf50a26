// T3dobject: the engine's triangle mesh (T3DObject), the five regular solids
// (MakeSolid) and the point light with its 256 x 256 RGB lightmap (TLight).
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/EngineStatus.h"
#include "engine/Matrixunit.h"

struct Vec3 {
    float x, y, z;
};
struct Vec4 {
    float x, y, z, w;
};

// One record serves as mesh vertex (all groups), vertex normal and face normal
// (Local and World only).
struct Vertex {
    Vec3 Local;   // object space; in a normal record, the normal
    Vec3 World;   // after the object's world matrix
    Vec3 View;    // relative to the camera, in its frame
    Vec4 Clip;    // projected, homogeneous
};

struct Color8 {
    uint8_t r, g, b;
};   // 0..31 a channel

struct Face {
    uint32_t Index[3];   // corners, in the order given
    Color8 Color;
    Vertex Normal;   // Local: unit normal in object space; World: rotated each frame
};

enum class ShadingMode : int32_t { None = 0, Flat = 1, Gouraud = 2 };

enum SolidKind : uint32_t { Tetrahedron = 1, Cube, Octahedron, Dodecahedron, Icosahedron };

class T3DObject {
public:
    Vertex* Vertices;        // owned (malloc/realloc/free), VertexCount in use
    Vertex* VertexNormals;   // owned, parallel to Vertices
    Face* Faces;             // owned, FaceCount in use
    Vec3 Position;           // world position of the origin
    Vec3 Rotation;           // radians about x, y, z; never wrapped
    Matrix4x4 WorldMatrix;   // rebuilt by the pipeline for visible objects
    uint32_t VertexCount;
    uint32_t FaceCount;
    int32_t Shading;   // a ShadingMode, but any value may be stored
    bool NormalsValid;
    bool Visible;   // outcome of the current frame's view test
    Color8 Color;
    float Radius;      // greatest vertex distance from the origin; only grows
    T3DObject* Next;   // scene list link, not owned

    T3DObject();
    ~T3DObject();
    T3DObject(const T3DObject&) = delete;
    T3DObject& operator=(const T3DObject&) = delete;

    int ClearMesh();
    // Trades meshes with other: the three arrays with their counts and room,
    // Radius and NormalsValid. Position, rotation, colour, shading and the
    // list link stay with each object.
    void SwapMesh(T3DObject& other);
    int SetPosition(float x, float y, float z);
    int Rotate(float dx, float dy, float dz);
    int SetColor(uint8_t r, uint8_t g, uint8_t b);
    int SetFaceColor(Face& face, uint8_t r, uint8_t g, uint8_t b);
    int SetShading(int32_t mode);
    int AddVertex(float x, float y, float z);
    int SetVertex(uint32_t index, float x, float y, float z);
    int AddFace(uint32_t i0, uint32_t i1, uint32_t i2);
    int SetFace(uint32_t index, uint32_t i0, uint32_t i1, uint32_t i2);
    int ComputeVertexNormals(float scale);
    int MakeSolid(uint32_t kind);

    // The transform steps act on any Vertex record; matrices by value on purpose.
    static int TransformToWorld(Vertex& v, Matrix4x4 M);
    static int TransformToView(Vertex& v, Matrix4x4 V, Matrix4x1 camera);
    static int TransformToClip(Vertex& v, Matrix4x4 P);

private:
    // Records allocated in each array; the counts above are the records in use.
    // The two vertex arrays can differ after a growth that failed halfway.
    uint32_t VertexCapacity;
    uint32_t NormalCapacity;
    uint32_t FaceCapacity;

    int GrowVertexArrays(uint32_t count);
    int GrowFaceArray(uint32_t count);
    void StoreVertex(uint32_t index, float x, float y, float z);
    void StoreFace(uint32_t index, uint32_t i0, uint32_t i1, uint32_t i2);
    void AllocateEmptyArrays();
};

class TLight {
public:
    static constexpr size_t LightmapBytes = 256 * 256 * 3;   // rows of 256 RGB entries

    Vec3 Position;
    uint8_t* Lightmap;   // owned; null if it could not be allocated (the light then has no effect)
    TLight* Next;        // scene list link, not owned
    float Range;         // hard cut-off distance, 500

    TLight();
    ~TLight();
    TLight(const TLight&) = delete;
    TLight& operator=(const TLight&) = delete;

    int SetPosition(float x, float y, float z);
    // The colour fill of one row: trunc(s(row) * s(j) * channel) for every column j.
    void FillLightmapRow(int row, uint8_t red, uint8_t green, uint8_t blue);
};
