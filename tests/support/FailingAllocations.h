// Allocation failures on demand for the engine's tests. A test program that
// links pelvaro_test_alloc has malloc, calloc and realloc wrapped at link time
// (--wrap): every allocation its objects make passes through here, so a test
// can count them or make some fail, with no hook in the engine itself.
#pragma once

// While alive, the next `pass` allocations succeed and the `fail` after them
// fail; afterwards every allocation succeeds again.
struct FailingAllocations {
    static constexpr int Forever = 1 << 30;   // fail every allocation from then on

    FailingAllocations(int pass, int fail);
    ~FailingAllocations();
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;
};

// Allocations seen since the last reset, failed or not.
int AllocationsSeen();
void ResetAllocationsSeen();
