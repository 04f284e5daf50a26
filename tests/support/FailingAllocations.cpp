// The link-time allocator wrappers behind FailingAllocations.
#include "tests/support/FailingAllocations.h"

#include <cstddef>

// Under --wrap the linker sends calls of malloc to __wrap_malloc and resolves __real_malloc to the
// allocator's own function.
extern "C" void* __real_malloc(size_t size);
extern "C" void* __real_calloc(size_t count, size_t size);
extern "C" void* __real_realloc(void* block, size_t size);

namespace {
int Seen = 0;
int ToPass = 0;   // let this many through first,
int ToFail = 0;   // then fail this many

// With pass 2 and fail 1, two calls use up ToPass, the third fails, and the fourth finds ToFail at
// 0 and succeeds.
bool NextAllocationFails()
{
    Seen++;
    if (ToFail == 0) return false;
    if (ToPass > 0) {
        ToPass--;
        return false;
    }
    ToFail--;
    return true;
}
}   // namespace

extern "C" void* __wrap_malloc(size_t size) { return NextAllocationFails() ? nullptr : __real_malloc(size); }
extern "C" void* __wrap_calloc(size_t count, size_t size)
{
    return NextAllocationFails() ? nullptr : __real_calloc(count, size);
}
extern "C" void* __wrap_realloc(void* block, size_t size)
{
    // A refused realloc leaves block untouched and still owned by the caller, as the C standard
    // has it.
    return NextAllocationFails() ? nullptr : __real_realloc(block, size);
}

FailingAllocations::FailingAllocations(int pass, int fail)
{
    ToPass = pass;
    ToFail = fail;
}

FailingAllocations::~FailingAllocations() { ToPass = ToFail = 0; }

int AllocationsSeen() { return Seen; }
void ResetAllocationsSeen() { Seen = 0; }
