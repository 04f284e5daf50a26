// A tiny .3ds writer: little-endian fields and chunks built as byte strings,
// so a file made in code reads like the file's tree. The tests, the benchmarks
// and pelvaro-cli validate build their .3ds files with it.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace chunks {

using Bytes = std::string;

inline Bytes U8(uint8_t v) { return Bytes(1, char(v)); }

inline Bytes U16(uint16_t v) { return Bytes{char(v & 0xFF), char(v >> 8)}; }

inline Bytes U32(uint32_t v)
{
    return Bytes{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}

inline Bytes F32(float v)
{
    uint32_t u;
    std::memcpy(&u, &v, 4);
    return U32(u);
}

inline Bytes F32s(std::initializer_list<float> values)
{
    Bytes out;
    for (float v : values) out += F32(v);
    return out;
}

inline Bytes Name(const std::string& s) { return s + '\0'; }

// A chunk whose header states any length, true or not.
inline Bytes RawChunk(uint16_t id, uint32_t length, const Bytes& payload) { return U16(id) + U32(length) + payload; }

// A well-formed chunk: the length covers the header and the payload.
inline Bytes Chunk(uint16_t id, const Bytes& payload) { return RawChunk(id, uint32_t(6 + payload.size()), payload); }

inline Bytes VertexList(const std::vector<float>& xyz)
{
    Bytes body = U16(uint16_t(xyz.size() / 3));
    for (float v : xyz) body += F32(v);
    return Chunk(0x4110, body);
}

inline Bytes VertexList(std::initializer_list<float> xyz) { return VertexList(std::vector<float>(xyz)); }

struct FaceEntry {
    uint16_t a, b, c, flags;
};

inline Bytes FaceList(const std::vector<FaceEntry>& faces, const Bytes& subChunks = "")
{
    Bytes body = U16(uint16_t(faces.size()));
    for (const FaceEntry& f : faces) body += U16(f.a) + U16(f.b) + U16(f.c) + U16(f.flags);
    return Chunk(0x4120, body + subChunks);
}

inline Bytes FaceList(std::initializer_list<FaceEntry> faces, const Bytes& subChunks = "")
{
    return FaceList(std::vector<FaceEntry>(faces), subChunks);
}

inline Bytes ObjectBlock(const std::string& name, const Bytes& subChunks)
{
    return Chunk(0x4000, Name(name) + subChunks);
}

inline Bytes TriMesh(const Bytes& subChunks) { return Chunk(0x4100, subChunks); }

// Main > Object Mesh > the given object blocks.
inline Bytes MainFile(const Bytes& objects) { return Chunk(0x4D4D, Chunk(0x3D3D, objects)); }

// A keyframer track chunk: five unknown words, the key count, one more word, the keys.
inline Bytes Track(uint16_t id, uint16_t keys, const Bytes& keyBytes)
{
    return Chunk(id, U16(0) + U16(0x10) + U16(0) + U16(0) + U16(0xABCD) + U16(keys) + U16(0xFFFF) + keyBytes);
}

// One key of a track: frame, an unknown word, the spline flags, one float per
// set flag bit (splineValues), then the key's own data.
inline Bytes SplineKey(uint16_t frame, uint16_t flags, const Bytes& splineValues, const Bytes& data)
{
    return U16(frame) + U16(0x7777) + U16(flags) + splineValues + data;
}

inline bool WriteFile(const std::string& path, const Bytes& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}   // namespace chunks
