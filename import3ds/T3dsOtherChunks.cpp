// T3dsOtherChunks: decoders of the colour, light, camera, material and
// keyframer chunks. They change nothing; each traces its chunk's fields.
#include <cstdint>

#include "import3ds/T3dsInternal.h"

int DecodeRgbFloat(ChunkInput& f, int indent, long)
{
    float rgb[3];
    if (!ReadF32s(f, rgb, 3)) return StatusOk;
    TraceAt(indent)
        .Text("    Red: ")
        .Fixed(rgb[0])
        .Text(", Green: ")
        .Fixed(rgb[1])
        .Text(", Blue: ")
        .Fixed(rgb[2])
        .Char('\n');
    return StatusOk;
}

int DecodeRgbByte(ChunkInput& f, int indent, long)
{
    uint8_t r, g, b;
    if (!ReadU8(f, &r) || !ReadU8(f, &g) || !ReadU8(f, &b)) return StatusOk;
    TraceAt(indent).Text("    Red: ").Int(r).Text(", Green: ").Int(g).Text(", Blue: ").Int(b).Char('\n');
    return StatusOk;
}

int DecodeLight(ChunkInput& f, int indent, long end)
{
    float p[3];
    if (!ReadF32s(f, p, 3)) return StatusOk;   // no position: the sub-chunks are not walked either
    TracePoint(indent, "    X: ", p).Char('\n');
    WalkChunks(f, indent, end);
    return StatusOk;
}

int DecodeSpotlight(ChunkInput& f, int indent, long)
{
    float s[5];   // target x, y, z; hotspot; falloff
    if (!ReadF32s(f, s, 5)) return StatusOk;
    TracePoint(indent, "    Target X: ", s).Text("; Hotspot ").Fixed(s[3]).Text(", Falloff ").Fixed(s[4]).Char('\n');
    return StatusOk;
}

// A camera's sub-chunks are not walked.
int DecodeCamera(ChunkInput& f, int indent, long)
{
    float c[8];   // position x, y, z; target x, y, z; bank; lens
    if (!ReadF32s(f, c, 8)) return StatusOk;
    TracePoint(indent, "    Position: X: ", c).Char('\n');
    TracePoint(indent, "    Target: X: ", c + 3).Char('\n');
    TraceAt(indent).Text("    Bank: ").Fixed(c[6]).Text(", Lens: ").Fixed(c[7]).Char('\n');
    return StatusOk;
}

int DecodeMaterialName(ChunkInput& f, int indent, long)
{
    TraceAt(indent).Text("Material name \"");
    ReadName(f);
    return StatusOk;
}

int DecodeMapFilename(ChunkInput& f, int indent, long)
{
    TraceAt(indent).Text("Map filename \"");
    ReadName(f);
    return StatusOk;
}

int DecodeFrames(ChunkInput& f, int indent, long)
{
    int32_t first, last;
    if (!ReadI32(f, &first) || !ReadI32(f, &last)) return StatusOk;
    TraceAt(indent).Text("    Start: ").Int(first).Text(", End: ").Int(last).Char('\n');
    return StatusOk;
}

int DecodeTrackObjName(ChunkInput& f, int indent, long)
{
    TraceAt(indent).Text("Track object name \"");
    ReadName(f);
    uint16_t flags1, flags2, parent;
    if (!ReadU16(f, &flags1) || !ReadU16(f, &flags2)) return StatusOk;
    if (!ReadU16(f, &parent)) return StatusOk;
    TraceAt(indent).Text("Object name data: Flags 0x").HexUpper(flags1).Text(", 0x").HexUpper(flags2).Text(", Parent ");
    LoadTrace.Int(parent).Char('\n');
    return StatusOk;
}

int DecodePivotPoint(ChunkInput& f, int indent, long)
{
    float p[3];
    if (!ReadF32s(f, p, 3)) return StatusOk;
    TracePoint(indent, "  Pivot at X: ", p).Char('\n');
    return StatusOk;
}

int DecodeObjectNumber(ChunkInput& f, int indent, long)
{
    uint16_t number;
    if (!ReadU16(f, &number)) return StatusOk;
    TraceAt(indent).Text("Object number: ").Int(number).Char('\n');
    return StatusOk;
}

// --- Keyframer tracks -------------------------------------------------------

static const char* const SplineNames[5] = {"Tension", "Continuity", "Bias", "Ease To", "Ease From"};

// A failed read ends the values quietly: the caller's key data read fails next.
void ReadSplineFlags(ChunkInput& f, int indent, uint16_t flags)
{
    for (int k = 0; k < 16; k++) {
        if (!(flags & (1u << k))) continue;
        float value;
        if (!ReadF32(f, &value)) return;
        TraceAt(indent)
            .Text("             ")
            .LeftAligned(k < 5 ? SplineNames[k] : "Unknown", 15)
            .Text(" = ")
            .Fixed(value);
        LoadTrace.Char('\n');
    }
}

// The 14-byte header of every track: five unknown words, the key count, one
// more unknown word. False when a read failed.
static bool ReadTrackHeader(ChunkInput& f, int indent, const char* countLabel, uint16_t* keys)
{
    for (int i = 0; i < 5; i++) {
        uint16_t word;
        if (!ReadU16(f, &word)) return false;
        TraceAt(indent).Text("Unknown #").Int(i).Text(": 0x").HexLower(word).Char('\n');
    }
    if (!ReadU16(f, keys)) return false;
    TraceAt(indent).String(countLabel).Text(" keys: ").Int(*keys).Char('\n');
    uint16_t word;
    if (!ReadU16(f, &word)) return false;
    TraceAt(indent).Text("Unknown: 0x").HexLower(word).Char('\n');
    return true;
}

using KeyDataReader = bool (*)(ChunkInput& f, int indent);

// Tracks whose keys carry spline values: frame, an unshown word, the spline
// flags, one float per set flag bit, then the kind's own data.
static int DecodeSplineTrack(ChunkInput& f, int indent, const char* countLabel, KeyDataReader readData)
{
    uint16_t keys;
    if (!ReadTrackHeader(f, indent, countLabel, &keys)) return StatusOk;
    for (uint32_t i = 0; i < keys; i++) {
        uint16_t frame, unshown, flags;
        if (!ReadU16(f, &frame) || !ReadU16(f, &unshown) || !ReadU16(f, &flags)) return StatusOk;
        TraceAt(indent).Text("  Frame ").Int(frame, 3).Text(": Flags 0x").HexUpper(flags).Char('\n');
        ReadSplineFlags(f, indent, flags);
        if (!readData(f, indent)) return StatusOk;
    }
    return StatusOk;
}

static bool ReadPositionKey(ChunkInput& f, int indent)
{
    float p[3];
    if (!ReadF32s(f, p, 3)) return false;
    TracePoint(indent, "             X: ", p).Char('\n');
    return true;
}

// Degrees with 3.141592687 for pi, not the exact value; the byte after the
// angle is 0xA7, one byte, whatever the terminal makes of it.
static bool ReadRotationKey(ChunkInput& f, int indent)
{
    float r[4];   // angle in radians, axis x, y, z
    if (!ReadF32s(f, r, 4)) return false;
    const double degrees = double(r[0]) * 180.0 / 3.141592687;
    TraceAt(indent).Text("             Angle: ").Fixed(degrees).Char('\xA7').Text(", X: ").Fixed(r[1]).Text(", Y: ");
    LoadTrace.Fixed(r[2]).Text(", Z: ").Fixed(r[3]).Char('\n');
    return true;
}

static bool ReadScaleKey(ChunkInput& f, int indent)
{
    float s[3];
    if (!ReadF32s(f, s, 3)) return false;
    TracePoint(indent, "            X: ", s).Char('\n');   // 12 spaces
    return true;
}

static bool ReadFovKey(ChunkInput& f, int indent)
{
    float fov;
    if (!ReadF32(f, &fov)) return false;
    TraceAt(indent).Text("            FOV: ").Fixed(fov).Char('\n');
    return true;
}

static bool ReadRollKey(ChunkInput& f, int indent)
{
    float roll;
    if (!ReadF32(f, &roll)) return false;
    TraceAt(indent).Text("            Roll: ").Fixed(roll).Char('\n');
    return true;
}

static bool ReadMorphKey(ChunkInput& f, int indent)
{
    TraceAt(indent).Text("             Object name: \"");
    ReadName(f);
    return true;
}

int DecodePositionKeys(ChunkInput& f, int indent, long)
{
    return DecodeSplineTrack(f, indent, "Position", ReadPositionKey);
}

int DecodeRotationKeys(ChunkInput& f, int indent, long)
{
    return DecodeSplineTrack(f, indent, "Rotation", ReadRotationKey);
}

int DecodeScaleKeys(ChunkInput& f, int indent, long) { return DecodeSplineTrack(f, indent, "Scale", ReadScaleKey); }

int DecodeFovTrack(ChunkInput& f, int indent, long) { return DecodeSplineTrack(f, indent, "FOV", ReadFovKey); }

int DecodeRollTrack(ChunkInput& f, int indent, long) { return DecodeSplineTrack(f, indent, "Roll", ReadRollKey); }

int DecodeMorphKeys(ChunkInput& f, int indent, long) { return DecodeSplineTrack(f, indent, "Morph", ReadMorphKey); }

// Hide keys carry no spline values: frame and two unknown words, indented
// one level deeper than the header.
int DecodeHideKeys(ChunkInput& f, int indent, long)
{
    uint16_t keys;
    if (!ReadTrackHeader(f, indent, "Hide", &keys)) return StatusOk;
    for (uint32_t i = 0; i < keys; i++) {
        uint16_t frame;
        if (!ReadU16(f, &frame)) return StatusOk;
        TraceAt(indent + 2).Text("Frame: ").Int(frame).Char('\n');
        for (int j = 0; j < 2; j++) {
            uint16_t word;
            if (!ReadU16(f, &word)) return StatusOk;
            TraceAt(indent + 2).Text("  Unknown #").Int(j).Text(": 0x").HexLower(word).Char('\n');
        }
    }
    return StatusOk;
}
