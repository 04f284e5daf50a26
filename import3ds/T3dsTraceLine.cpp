// T3dsTraceLine: printf's conversions for the trace, built in a buffer.
#include "import3ds/T3dsTraceLine.h"

#include <cmath>

TraceWriter& TraceWriter::AppendSlow(const char* text, size_t n)
{
    Flush();
    if (n > capacity_) {
        fwrite_unlocked(text, 1, n, out_);
        return *this;
    }
    std::memcpy(buffer_, text, n);
    length_ = n;
    return *this;
}

TraceWriter& TraceWriter::Spaces(int indent)
{
    // "%*s": a negative width pads as much, on the left of nothing.
    size_t spaces = indent < 0 ? size_t(-int64_t(indent)) : size_t(indent);
    while (spaces > 0) {
        if (length_ == capacity_) Flush();
        const size_t n = spaces < capacity_ - length_ ? spaces : capacity_ - length_;
        std::memset(buffer_ + length_, ' ', n);
        length_ += n;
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

static const char DigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

static size_t DigitCount(uint64_t v)
{
    size_t n = 1;
    for (uint64_t limit = 10; n < 20 && v >= limit; limit *= 10) n++;
    return n;
}

// The n decimal digits of v (n = DigitCount(v)) at out, two at a time from the right.
static void Digits(uint64_t v, char* out, size_t n)
{
    char* at = out + n;
    while (v >= 100) {
        const size_t pair = size_t(v % 100) * 2;
        v /= 100;
        at -= 2;
        std::memcpy(at, DigitPairs + pair, 2);
    }
    if (v >= 10) std::memcpy(at - 2, DigitPairs + v * 2, 2);
    else at[-1] = char('0' + v);
}

// Sign and digits at out; returns the count.
static size_t Decimal(int64_t value, char* out)
{
    size_t sign = 0;
    if (value < 0) out[sign++] = '-';
    const uint64_t magnitude = value < 0 ? 0 - uint64_t(value) : uint64_t(value);
    const size_t n = DigitCount(magnitude);
    Digits(magnitude, out + sign, n);
    return sign + n;
}

TraceWriter& TraceWriter::Int(int64_t value)
{
    length_ += Decimal(value, Room(NumberRoom));
    return *this;
}

TraceWriter& TraceWriter::Int(int64_t value, int width)
{
    char text[24];
    const size_t n = Decimal(value, text);
    if (width > 0 && n < size_t(width)) Spaces(int(size_t(width) - n));   // right-aligned
    return Append(text, n);
}

static size_t Hex(uint64_t value, const char* digits, char* out)
{
    size_t n = 1;
    while (n < 16 && (value >> (4 * n)) != 0) n++;
    for (size_t i = n; i > 0; i--) {
        out[i - 1] = digits[value & 0xF];
        value >>= 4;
    }
    return n;
}

TraceWriter& TraceWriter::HexUpper(uint64_t value)
{
    length_ += Hex(value, "0123456789ABCDEF", Room(NumberRoom));
    return *this;
}

TraceWriter& TraceWriter::HexLower(uint64_t value)
{
    length_ += Hex(value, "0123456789abcdef", Room(NumberRoom));
    return *this;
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
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    const int biased = int((bits >> 23) & 0xFF);
    if (biased == 0xFF || biased - 150 > 16) {
        char text[64];
        const int n = std::snprintf(text, sizeof text, "%f", double(value));
        return Append(text, n > 0 ? size_t(n) : 0);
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
    char* text = Room(NumberRoom);   // at most "-" 13 digits "." 6 digits
    size_t n = 0;
    if (bits >> 31) text[n++] = '-';   // printf keeps the sign of -0.0 and of values rounding to 0
    const uint64_t whole = micros / 1000000u;
    const size_t digits = DigitCount(whole);
    Digits(whole, text + n, digits);
    n += digits;
    text[n++] = '.';
    uint32_t fraction = uint32_t(micros % 1000000u);
    for (size_t i = 6; i > 0; i -= 2) {
        std::memcpy(text + n + i - 2, DigitPairs + (fraction % 100) * 2, 2);
        fraction /= 100;
    }
    length_ += n + 6;
    return *this;
}
