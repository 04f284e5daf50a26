// T3dsTraceLine: a trace line built in a buffer, for the lines a mesh list
// repeats per entry (tens of thousands in a large object). Each piece comes
// out byte for byte as its printf conversion would print it ("%*s" with "",
// "%f", "%d", "%X"), at a fraction of printf's cost for "%f". Used as a
// temporary, the line is written when the statement ends:
//     TraceLine(out, indent).Text("    U: ").Fixed(u).Text(", V: ").Fixed(v).Text("\n");
#pragma once
#include <cstddef>
#include <cstdio>

class TraceLine {
public:
    TraceLine(std::FILE* out, int indent);   // "%*s" given indent and ""
    ~TraceLine();                            // writes what is left
    TraceLine(const TraceLine&) = delete;
    TraceLine& operator=(const TraceLine&) = delete;

    TraceLine& Text(const char* text);
    TraceLine& Fixed(float value);           // "%f" of the value promoted to double
    TraceLine& Int(int value);               // "%d"
    TraceLine& HexUpper(unsigned value);     // "%X"

private:
    static constexpr size_t Capacity = 256;   // longer lines go out in parts
    void Append(const char* text, size_t n);
    void Flush();
    std::FILE* Out;
    size_t Length = 0;
    char Buffer[Capacity];
};
