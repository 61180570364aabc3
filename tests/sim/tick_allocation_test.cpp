// The busiest simulation tick allocates nothing on the heap.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "tests/sim/busy_tick.h"

static std::atomic<long> heapAllocations{0};

void* operator new(std::size_t size) {
    heapAllocations++;
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    return p;
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

TEST(TickAllocation, BusiestTickTouchesNoHeap) {
    setUpBusyTick();
    runBusyTick();  // the first tick may settle lazily built state elsewhere
    long before = heapAllocations.load();
    for (int i = 0; i < 200; i++) runBusyTick();
    EXPECT_EQ(heapAllocations.load() - before, 0);
    // The tick really was busy: bodies moved, bullets and effects were live.
    int live = 0;
    for (const Bullet& b : bullets) live += b.life != 0;
    EXPECT_EQ(live, bulletCount);
    EXPECT_NE(effects[effectCount - 1].life, 0);
}

TEST(TickAllocation, CountingAllocatorSeesAnAllocation) {
    long before = heapAllocations.load();
    int* p = new int(3);
    EXPECT_EQ(heapAllocations.load() - before, 1);
    delete p;
}
