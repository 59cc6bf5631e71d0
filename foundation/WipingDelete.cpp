// Global operator delete: every freed block is overwritten with 0xFE first, so no text or data
// outlives its owner in freed memory.
#include <malloc.h>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr unsigned char FreedMemoryByte = 0xFE;

// The compiler drops stores into a block that is about to be freed unless it must assume they are read.
void Wipe(void* block, std::size_t size) noexcept
{
    std::memset(block, FreedMemoryByte, size);
    __asm__ __volatile__("" : : "r"(block) : "memory");
}

void WipeAndFree(void* block, std::size_t size) noexcept
{
    if (!block)
        return;
    Wipe(block, size);
    std::free(block);
}

void WipeAndFree(void* block) noexcept
{
    if (block)
        WipeAndFree(block, _msize(block));
}

} // namespace

void operator delete(void* block) noexcept
{
    WipeAndFree(block);
}
void operator delete[](void* block) noexcept
{
    WipeAndFree(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept
{
    WipeAndFree(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    WipeAndFree(block);
}
// The runtime's size can exceed the requested one; the whole block is wiped.
void operator delete(void* block, std::size_t) noexcept
{
    WipeAndFree(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
    WipeAndFree(block);
}

// Over-aligned blocks come from the runtime's aligned allocator; with their size known they are wiped
// here and handed back to it.
void operator delete(void* block, std::size_t size, std::align_val_t alignment) noexcept
{
    if (block)
        Wipe(block, size);
    ::operator delete(block, alignment);
}
void operator delete[](void* block, std::size_t size, std::align_val_t alignment) noexcept
{
    if (block)
        Wipe(block, size);
    ::operator delete[](block, alignment);
}
