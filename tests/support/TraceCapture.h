// TraceCapture: the reader's trace kept in memory while the capture lives.
#pragma once
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>

#include "import3ds/T3dsreader.h"

class TraceCapture {
public:
    TraceCapture();    // points the trace at a memory stream
    ~TraceCapture();   // points it back where it was, then frees the stream
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    std::string Text();   // everything traced so far

private:
    char* buffer_ = nullptr;
    size_t size_ = 0;
    std::FILE* stream_ = nullptr;
    std::optional<TraceRedirect> redirect_;
};
