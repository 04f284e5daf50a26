/*
 * Routes the trace into a growing memory buffer.
 */
#include "tests/support/TraceCapture.h"

#include <cstdlib>

TraceCapture::TraceCapture() : stream_(open_memstream(&buffer_, &size_)) { redirect_.emplace(stream_); }

TraceCapture::~TraceCapture()
{
    // Undone first, so no trace reaches a closed stream.
    redirect_.reset();
    if (stream_ != nullptr) std::fclose(stream_);
    std::free(buffer_);
}

std::string TraceCapture::Text()
{
    if (stream_ == nullptr) return std::string();
    // open_memstream updates buffer_ and size_ only on flush or close.
    std::fflush(stream_);
    return std::string(buffer_, size_);
}
