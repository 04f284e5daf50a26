// T3dsTraceLine: printf's "%f", "%d" and "%X" for the trace's hot lines.
#include "import3ds/T3dsTraceLine.h"

#include <cmath>
#include <cstdint>
#include <cstring>

TraceLine::TraceLine(std::FILE* out, int indent) : Out(out)
{
    // "%*s": a negative width pads as much, on the left of nothing.
    size_t spaces = indent < 0 ? size_t(-int64_t(indent)) : size_t(indent);
    static const char Blank[] = "                                                                ";
    while (spaces > 0) {
        const size_t n = spaces < sizeof Blank - 1 ? spaces : sizeof Blank - 1;
        Append(Blank, n);
        spaces -= n;
    }
}

TraceLine::~TraceLine() { Flush(); }

void TraceLine::Flush()
{
    if (Length > 0) fwrite_unlocked(Buffer, 1, Length, Out);
    Length = 0;
}

void TraceLine::Append(const char* text, size_t n)
{
    if (Length + n > Capacity) Flush();
    if (n > Capacity) {
        fwrite_unlocked(text, 1, n, Out);
        return;
    }
    std::memcpy(Buffer + Length, text, n);
    Length += n;
}

TraceLine& TraceLine::Text(const char* text)
{
    Append(text, std::strlen(text));
    return *this;
}

// Digits of v, most significant first; returns the count.
static size_t Decimal(uint64_t v, char* out)
{
    char reversed[20];
    size_t n = 0;
    do {
        reversed[n++] = char('0' + v % 10);
        v /= 10;
    } while (v != 0);
    for (size_t i = 0; i < n; i++) out[i] = reversed[n - 1 - i];
    return n;
}

TraceLine& TraceLine::Int(int value)
{
    char text[24];
    size_t n = 0;
    const int64_t wide = value;
    if (wide < 0) text[n++] = '-';
    n += Decimal(uint64_t(wide < 0 ? -wide : wide), text + n);
    Append(text, n);
    return *this;
}

TraceLine& TraceLine::HexUpper(unsigned value)
{
    char reversed[16];
    size_t n = 0;
    do {
        reversed[n++] = "0123456789ABCDEF"[value & 0xF];
        value >>= 4;
    } while (value != 0);
    char text[16];
    for (size_t i = 0; i < n; i++) text[i] = reversed[n - 1 - i];
    Append(text, n);
    return *this;
}

// A float is m * 2^e with m below 2^24, so value * 10^6 is m * 10^6 (below
// 2^44) scaled by a power of two: exact in 64-bit integers, rounded to nearest
// with ties to even as printf rounds the exact binary value. Values of 2^40
// and more (never coordinates in practice), infinities and NaNs go through
// snprintf.
TraceLine& TraceLine::Fixed(float value)
{
    char text[64];
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    const int biased = int((bits >> 23) & 0xFF);
    if (biased == 0xFF || biased - 150 > 16) {
        const int n = std::snprintf(text, sizeof text, "%f", double(value));
        Append(text, size_t(n));
        return *this;
    }
    const uint64_t mantissa = biased == 0 ? (bits & 0x7FFFFF) : ((bits & 0x7FFFFF) | 0x800000);
    const int exponent = biased == 0 ? -149 : biased - 150;   // value = mantissa * 2^exponent
    uint64_t micros;                                          // |value| * 10^6, rounded
    if (exponent >= 0) {
        micros = (mantissa << exponent) * 1000000u;
    } else if (-exponent >= 64) {
        micros = 0;   // below 2^-20: rounds to 0
    } else {
        const int shift = -exponent;
        const uint64_t scaled = mantissa * 1000000u;
        micros = scaled >> shift;
        const uint64_t rest = scaled & ((uint64_t(1) << shift) - 1), half = uint64_t(1) << (shift - 1);
        if (rest > half || (rest == half && (micros & 1))) micros++;
    }
    size_t n = 0;
    if (bits >> 31) text[n++] = '-';   // printf keeps the sign of -0.0 and of values rounding to 0
    n += Decimal(micros / 1000000u, text + n);
    text[n++] = '.';
    uint32_t fraction = uint32_t(micros % 1000000u);
    for (int i = 5; i >= 0; i--) {
        text[n + size_t(i)] = char('0' + fraction % 10);
        fraction /= 10;
    }
    Append(text, n + 6);
    return *this;
}
