// T3dsTraceLine: printf's conversions for the trace, built in a buffer.
#include "import3ds/T3dsTraceLine.h"

#include <cmath>

TraceWriter& TraceWriter::AppendSlow(const char* text, size_t n)
{
    Flush();
    if (n > Capacity) {
        fwrite_unlocked(text, 1, n, Out);
        return *this;
    }
    std::memcpy(Buffer, text, n);
    Length = n;
    return *this;
}

TraceWriter& TraceWriter::Spaces(int indent)
{
    // "%*s": a negative width pads as much, on the left of nothing.
    size_t spaces = indent < 0 ? size_t(-int64_t(indent)) : size_t(indent);
    while (spaces > 0) {
        if (Length == Capacity) Flush();
        const size_t n = spaces < Capacity - Length ? spaces : Capacity - Length;
        std::memset(Buffer + Length, ' ', n);
        Length += n;
        spaces -= n;
    }
    return *this;
}

TraceWriter& TraceWriter::LeftAligned(const char* text, int width)
{
    const size_t n = std::strlen(text);
    Append(text, n);
    if (width > 0 && n < size_t(width)) Spaces(int(size_t(width) - n));
    return *this;
}

// Digits of v, most significant first, two at a time; returns the count.
static size_t Decimal(uint64_t v, char* out)
{
    static const char Pairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    char reversed[24];
    char* end = reversed + sizeof reversed;
    char* at = end;
    while (v >= 100) {
        const unsigned pair = unsigned(v % 100) * 2;
        v /= 100;
        *--at = Pairs[pair + 1];
        *--at = Pairs[pair];
    }
    if (v >= 10) {
        *--at = Pairs[v * 2 + 1];
        *--at = Pairs[v * 2];
    } else {
        *--at = char('0' + v);
    }
    const size_t n = size_t(end - at);
    std::memcpy(out, at, n);
    return n;
}

TraceWriter& TraceWriter::Int(int64_t value)
{
    char text[24];
    size_t n = 0;
    if (value < 0) text[n++] = '-';
    n += Decimal(value < 0 ? 0 - uint64_t(value) : uint64_t(value), text + n);
    return Append(text, n);
}

TraceWriter& TraceWriter::Int(int64_t value, int width)
{
    char text[24];
    size_t n = 0;
    if (value < 0) text[n++] = '-';
    n += Decimal(value < 0 ? 0 - uint64_t(value) : uint64_t(value), text + n);
    if (width > 0 && n < size_t(width)) Spaces(int(size_t(width) - n));   // right-aligned
    return Append(text, n);
}

static size_t Hex(uint64_t value, const char* digits, char* out)
{
    char reversed[16];
    size_t n = 0;
    do {
        reversed[n++] = digits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    for (size_t i = 0; i < n; i++) out[i] = reversed[n - 1 - i];
    return n;
}

TraceWriter& TraceWriter::HexUpper(uint64_t value)
{
    char text[16];
    return Append(text, Hex(value, "0123456789ABCDEF", text));
}

TraceWriter& TraceWriter::HexLower(uint64_t value)
{
    char text[16];
    return Append(text, Hex(value, "0123456789abcdef", text));
}

// Rare lines only (a rotation key's angle): printf itself.
TraceWriter& TraceWriter::Fixed(double value)
{
    char text[400];   // "%f" of DBL_MAX has 316 characters
    const int n = std::snprintf(text, sizeof text, "%f", value);
    return Append(text, n > 0 ? size_t(n) : 0);
}

// A float is m * 2^e with m below 2^24, so value * 10^6 is m * 10^6 (below
// 2^44) scaled by a power of two: exact in 64-bit integers, rounded to nearest
// with ties to even as printf rounds the exact binary value. Values of 2^40
// and more (never coordinates in practice), infinities and NaNs go through
// snprintf.
TraceWriter& TraceWriter::Fixed(float value)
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
