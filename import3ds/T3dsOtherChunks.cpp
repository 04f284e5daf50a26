// T3dsOtherChunks: decoders of the colour, light, camera, material and
// keyframer chunks. They change nothing; each traces its chunk's fields.
#include <cstdint>

#include "import3ds/T3dsInternal.h"

int DecodeRgbFloat(std::FILE* f, int indent, long)
{
    float rgb[3];
    if (!ReadF32s(f, rgb, 3)) return 0;
    std::fprintf(TraceStream(), "%*s    Red: %f, Green: %f, Blue: %f\n", indent, "", rgb[0], rgb[1], rgb[2]);
    return 0;
}

int DecodeRgbByte(std::FILE* f, int indent, long)
{
    uint8_t r, g, b;
    if (!ReadU8(f, &r) || !ReadU8(f, &g) || !ReadU8(f, &b)) return 0;
    std::fprintf(TraceStream(), "%*s    Red: %d, Green: %d, Blue: %d\n", indent, "", r, g, b);
    return 0;
}

int DecodeLight(std::FILE* f, int indent, long end)
{
    float p[3];
    if (!ReadF32s(f, p, 3)) return 0;   // no position: the sub-chunks are not walked either
    std::fprintf(TraceStream(), "%*s    X: %f, Y: %f, Z: %f\n", indent, "", p[0], p[1], p[2]);
    WalkChunks(f, indent, end);
    return 0;
}

int DecodeSpotlight(std::FILE* f, int indent, long)
{
    float s[5];   // target x, y, z; hotspot; falloff
    if (!ReadF32s(f, s, 5)) return 0;
    std::fprintf(TraceStream(), "%*s    Target X: %f, Y: %f, Z: %f; Hotspot %f, Falloff %f\n", indent, "", s[0], s[1],
                 s[2], s[3], s[4]);
    return 0;
}

// A camera's sub-chunks are not walked.
int DecodeCamera(std::FILE* f, int indent, long)
{
    std::FILE* out = TraceStream();
    float c[8];   // position x, y, z; target x, y, z; bank; lens
    if (!ReadF32s(f, c, 8)) return 0;
    std::fprintf(out, "%*s    Position: X: %f, Y: %f, Z: %f\n", indent, "", c[0], c[1], c[2]);
    std::fprintf(out, "%*s    Target: X: %f, Y: %f, Z: %f\n", indent, "", c[3], c[4], c[5]);
    std::fprintf(out, "%*s    Bank: %f, Lens: %f\n", indent, "", c[6], c[7]);
    return 0;
}

int DecodeMaterialName(std::FILE* f, int indent, long)
{
    std::fprintf(TraceStream(), "%*sMaterial name \"", indent, "");
    ReadName(f);
    return 0;
}

int DecodeMapFilename(std::FILE* f, int indent, long)
{
    std::fprintf(TraceStream(), "%*sMap filename \"", indent, "");
    ReadName(f);
    return 0;
}

int DecodeFrames(std::FILE* f, int indent, long)
{
    int32_t first, last;
    if (!ReadI32(f, &first) || !ReadI32(f, &last)) return 0;
    std::fprintf(TraceStream(), "%*s    Start: %ld, End: %ld\n", indent, "", long(first), long(last));
    return 0;
}

int DecodeTrackObjName(std::FILE* f, int indent, long)
{
    std::FILE* out = TraceStream();
    std::fprintf(out, "%*sTrack object name \"", indent, "");
    ReadName(f);
    uint16_t flags1, flags2, parent;
    if (!ReadU16(f, &flags1) || !ReadU16(f, &flags2)) return 0;
    if (!ReadU16(f, &parent)) return 0;
    std::fprintf(out, "%*sObject name data: Flags 0x%X, 0x%X, Parent %d\n", indent, "", flags1, flags2, parent);
    return 0;
}

int DecodePivotPoint(std::FILE* f, int indent, long)
{
    float p[3];
    if (!ReadF32s(f, p, 3)) return 0;
    std::fprintf(TraceStream(), "%*s  Pivot at X: %f, Y: %f, Z: %f\n", indent, "", p[0], p[1], p[2]);
    return 0;
}

int DecodeObjectNumber(std::FILE* f, int indent, long)
{
    uint16_t number;
    if (!ReadU16(f, &number)) return 0;
    std::fprintf(TraceStream(), "%*sObject number: %d\n", indent, "", number);
    return 0;
}

// --- Keyframer tracks -------------------------------------------------------

static const char* const SplineNames[5] = {"Tension", "Continuity", "Bias", "Ease To", "Ease From"};

// A failed read ends the values quietly: the caller's key data read fails next.
void ReadSplineFlags(std::FILE* f, int indent, uint16_t flags)
{
    for (int k = 0; k < 16; k++) {
        if (!(flags & (1u << k))) continue;
        float value;
        if (!ReadF32(f, &value)) return;
        std::fprintf(TraceStream(), "%*s             %-15s = %f\n", indent, "", k < 5 ? SplineNames[k] : "Unknown",
                     value);
    }
}

// The 14-byte header of every track: five unknown words, the key count, one
// more unknown word. False when a read failed.
static bool ReadTrackHeader(std::FILE* f, int indent, const char* countLine, uint16_t* keys)
{
    std::FILE* out = TraceStream();
    for (int i = 0; i < 5; i++) {
        uint16_t word;
        if (!ReadU16(f, &word)) return false;
        std::fprintf(out, "%*sUnknown #%d: 0x%x\n", indent, "", i, word);
    }
    if (!ReadU16(f, keys)) return false;
    std::fprintf(out, countLine, indent, "", *keys);
    uint16_t word;
    if (!ReadU16(f, &word)) return false;
    std::fprintf(out, "%*sUnknown: 0x%x\n", indent, "", word);
    return true;
}

using KeyDataReader = bool (*)(std::FILE* f, int indent);

// Tracks whose keys carry spline values: frame, an unshown word, the spline
// flags, one float per set flag bit, then the kind's own data.
static int DecodeSplineTrack(std::FILE* f, int indent, const char* countLine, KeyDataReader readData)
{
    uint16_t keys;
    if (!ReadTrackHeader(f, indent, countLine, &keys)) return 0;
    for (uint32_t i = 0; i < keys; i++) {
        uint16_t frame, unshown, flags;
        if (!ReadU16(f, &frame) || !ReadU16(f, &unshown) || !ReadU16(f, &flags)) return 0;
        std::fprintf(TraceStream(), "%*s  Frame %3d: Flags 0x%X\n", indent, "", frame, flags);
        ReadSplineFlags(f, indent, flags);
        if (!readData(f, indent)) return 0;
    }
    return 0;
}

static bool ReadPositionKey(std::FILE* f, int indent)
{
    float p[3];
    if (!ReadF32s(f, p, 3)) return false;
    std::fprintf(TraceStream(), "%*s             X: %f, Y: %f, Z: %f\n", indent, "", p[0], p[1], p[2]);
    return true;
}

// Degrees with 3.141592687 for pi, not the exact value; the byte after the
// angle is 0xA7, one byte, whatever the terminal makes of it.
static bool ReadRotationKey(std::FILE* f, int indent)
{
    float r[4];   // angle in radians, axis x, y, z
    if (!ReadF32s(f, r, 4)) return false;
    const double degrees = double(r[0]) * 180.0 / 3.141592687;
    std::fprintf(TraceStream(), "%*s             Angle: %f\xA7" ", X: %f, Y: %f, Z: %f\n", indent, "", degrees, r[1],
                 r[2], r[3]);
    return true;
}

static bool ReadScaleKey(std::FILE* f, int indent)
{
    float s[3];
    if (!ReadF32s(f, s, 3)) return false;
    std::fprintf(TraceStream(), "%*s            X: %f, Y: %f, Z: %f\n", indent, "", s[0], s[1], s[2]);   // 12 spaces
    return true;
}

static bool ReadFovKey(std::FILE* f, int indent)
{
    float fov;
    if (!ReadF32(f, &fov)) return false;
    std::fprintf(TraceStream(), "%*s            FOV: %f\n", indent, "", fov);
    return true;
}

static bool ReadRollKey(std::FILE* f, int indent)
{
    float roll;
    if (!ReadF32(f, &roll)) return false;
    std::fprintf(TraceStream(), "%*s            Roll: %f\n", indent, "", roll);
    return true;
}

static bool ReadMorphKey(std::FILE* f, int indent)
{
    std::fprintf(TraceStream(), "%*s             Object name: \"", indent, "");
    ReadName(f);
    return true;
}

int DecodePositionKeys(std::FILE* f, int indent, long)
{
    return DecodeSplineTrack(f, indent, "%*sPosition keys: %d\n", ReadPositionKey);
}

int DecodeRotationKeys(std::FILE* f, int indent, long)
{
    return DecodeSplineTrack(f, indent, "%*sRotation keys: %d\n", ReadRotationKey);
}

int DecodeScaleKeys(std::FILE* f, int indent, long)
{
    return DecodeSplineTrack(f, indent, "%*sScale keys: %d\n", ReadScaleKey);
}

int DecodeFovTrack(std::FILE* f, int indent, long)
{
    return DecodeSplineTrack(f, indent, "%*sFOV keys: %d\n", ReadFovKey);
}

int DecodeRollTrack(std::FILE* f, int indent, long)
{
    return DecodeSplineTrack(f, indent, "%*sRoll keys: %d\n", ReadRollKey);
}

int DecodeMorphKeys(std::FILE* f, int indent, long)
{
    return DecodeSplineTrack(f, indent, "%*sMorph keys: %d\n", ReadMorphKey);
}

// Hide keys carry no spline values: frame and two unknown words, indented
// one level deeper than the header.
int DecodeHideKeys(std::FILE* f, int indent, long)
{
    std::FILE* out = TraceStream();
    uint16_t keys;
    if (!ReadTrackHeader(f, indent, "%*sHide keys: %d\n", &keys)) return 0;
    for (uint32_t i = 0; i < keys; i++) {
        uint16_t frame;
        if (!ReadU16(f, &frame)) return 0;
        std::fprintf(out, "%*sFrame: %d\n", indent + 2, "", frame);
        for (int j = 0; j < 2; j++) {
            uint16_t word;
            if (!ReadU16(f, &word)) return 0;
            std::fprintf(out, "%*s  Unknown #%d: 0x%x\n", indent + 2, "", j, word);
        }
    }
    return 0;
}
