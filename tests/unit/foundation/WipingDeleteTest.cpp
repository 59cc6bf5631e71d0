/*
 * Checks that memory released by delete has been overwritten before it reaches the runtime's free.
 * Each test fills a block with a known character, stores its address in g_watched and deletes it;
 * the hook on free copies the block's bytes to g_contentsAtFree, where AllWiped examines them.
 */
#include "testsupport/ImportSeam.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <cstring>
#include <string>
#include <vector>

using testsupport::ImportHook;

namespace {

// What a block held when the runtime's free received it.
const void* g_watched = nullptr;
std::vector<unsigned char> g_contentsAtFree;
ImportHook<void(__cdecl*)(void*)>* g_freeHook = nullptr;

void __cdecl RecordingFree(void* block)
{
    if (block && block == g_watched)
    {
        const auto* bytes = static_cast<const unsigned char*>(block);
        // The size comes from the heap, as free receives only an address. If the vector frees an
        // old buffer here, this function is entered again, but with an address that is not
        // watched, so that call just passes it on.
        g_contentsAtFree.assign(bytes, bytes + _msize(block));
        // Watching ends with the first match, so a later block at the same address cannot replace
        // the record.
        g_watched = nullptr;
    }
    g_freeHook->Original()(block);
}

class FreedMemory : public ::testing::Test
{
protected:
    FreedMemory()
    {
        g_freeHook = &hook;
        g_contentsAtFree.clear();
    }
    ~FreedMemory() override { g_freeHook = nullptr; }

    static bool AllWiped(size_t atLeast)
    {
        // An empty record means that free never saw the watched address. Without this check the
        // loop would have nothing to test and would report success.
        if (g_contentsAtFree.size() < atLeast)
        {
            ADD_FAILURE() << "free saw " << g_contentsAtFree.size() << " bytes";
            return false;
        }
        for (unsigned char byte : g_contentsAtFree)
            if (byte != 0xFE)
            {
                ADD_FAILURE() << "byte " << int(byte);
                return false;
            }
        return true;
    }

    ImportHook<void(__cdecl*)(void*)> hook{"free", &RecordingFree};
};

constexpr size_t BlockSize = 300;

struct Record
{
    unsigned char bytes[BlockSize];
};

TEST_F(FreedMemory, ArrayDelete)
{
    auto* array = new unsigned char[BlockSize];
    std::memset(array, 'A', BlockSize);
    g_watched = array;
    delete[] array;
    EXPECT_TRUE(AllWiped(BlockSize));
}

TEST_F(FreedMemory, SizedDelete)
{
    auto* record = new Record;
    std::memset(record->bytes, 'B', BlockSize);
    g_watched = record;
    delete record;
    EXPECT_TRUE(AllWiped(BlockSize));
}

TEST_F(FreedMemory, StringBuffer)
{
    // 300 characters do not fit in the string's internal buffer, so data() points to a heap block
    // that the destructor releases.
    std::wstring* text = new std::wstring(BlockSize, L'C');
    g_watched = text->data();
    delete text;
    EXPECT_TRUE(AllWiped(BlockSize * sizeof(wchar_t)));
}

} // namespace
