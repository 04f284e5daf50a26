// T3dsTraceLine: trace text built in a buffer. Each piece comes out byte for
// byte as its printf conversion would print it ("%*s" with "", "%f", "%d",
// "%X", "%x", "%-15s"), at a fraction of printf's cost; a load writes
// hundreds of thousands of lines (one per list entry).
//
// TraceWriter fills a buffer the caller owns and writes it to the stream when
// it is full and on Flush. The reader keeps one for the whole load (see
// LoadTrace). TraceLine is a writer with a line's room that writes what it
// holds when the statement ends:
//     TraceLine(out, indent).Text("    U: ").Fixed(u).Text(", V: ").Fixed(v).Text("\n");
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

class TraceWriter {
public:
    TraceWriter(char* buffer, size_t capacity, std::FILE* out) : buffer_(buffer), capacity_(capacity), out_(out) {}
    TraceWriter(const TraceWriter&) = delete;
    TraceWriter& operator=(const TraceWriter&) = delete;

    // Writes what is held and sends what follows to out.
    void SetStream(std::FILE* out)
    {
        Flush();
        out_ = out;
    }
    void Flush()
    {
        if (length_ > 0) fwrite_unlocked(buffer_, 1, length_, out_);
        length_ = 0;
    }

    TraceWriter& Spaces(int indent);   // "%*s" given indent and ""
    template <size_t N>
    TraceWriter& Text(const char (&text)[N])   // a literal, its length known
    {
        Append(text, N - 1);
        return *this;
    }
    TraceWriter& String(const char* text) { return Append(text, std::strlen(text)); }
    TraceWriter& LeftAligned(const char* text, int width);   // "%-*s"
    TraceWriter& Char(char c)
    {
        if (length_ == capacity_) Flush();
        buffer_[length_++] = c;
        return *this;
    }
    TraceWriter& Fixed(float value);              // "%f" of the value promoted to double
    TraceWriter& Fixed(double value);             // "%f"
    TraceWriter& Int(int64_t value);              // "%d", "%ld"
    TraceWriter& Int(int64_t value, int width);   // "%*d"
    TraceWriter& HexUpper(uint64_t value);        // "%X", "%lX"
    TraceWriter& HexLower(uint64_t value);        // "%x"

    TraceWriter& Append(const char* text, size_t n)
    {
        if (n > capacity_ - length_) return AppendSlow(text, n);
        std::memcpy(buffer_ + length_, text, n);
        length_ += n;
        return *this;
    }

private:
    static constexpr size_t NumberRoom = 64;   // the longest number built in place, sign included
    // Where the next n (at most NumberRoom) characters go; writes first if they would not fit.
    char* Room(size_t n)
    {
        if (n > capacity_ - length_) Flush();
        return buffer_ + length_;
    }
    TraceWriter& AppendSlow(const char* text, size_t n);
    char* buffer_;
    size_t capacity_;
    std::FILE* out_;
    size_t length_ = 0;
};

class TraceLine : public TraceWriter {
public:
    TraceLine(std::FILE* out, int indent) : TraceWriter(line_, sizeof line_, out) { Spaces(indent); }
    ~TraceLine() { Flush(); }

private:
    char line_[256];   // longer lines go out in parts
};
