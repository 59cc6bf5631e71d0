// Reference counts of shared objects and their assertions.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "foundation/Assert.h"
#include "ui/RefCountable.h"
#include "ui/RefPtr.h"
#include "UiTestSupport.h"

namespace {

// Follows a counted object from creation to destruction, through raw AddRef() and Release() calls
// and through RefPtr, and checks the assertions that misuse raises. The object reports its last
// count and its deletion into variables of the test, because it is gone by the time the test
// looks. The count starts at INIT_REFCOUNT, is 1 with the first holder, and reads DESTROY_REFCOUNT
// when the last Release() deletes. Destroying a held object ends the process, so one test starts
// this program again and another does the destroying in that child.
struct Tracked : RefCountable
{
    explicit Tracked(LONG* countAtDestruction = nullptr, int* deletions = nullptr)
        : countAtDestruction_(countAtDestruction), deletions_(deletions)
    {}
    ~Tracked() override
    {
        // The base part is still whole while this body runs, so the count can be read. Either
        // pointer may be null when a test has no use for the value.
        if (countAtDestruction_)
            *countAtDestruction_ = RefCount();
        if (deletions_)
            ++*deletions_;
    }
    LONG* countAtDestruction_;
    int* deletions_;
};

std::wstring DescriptionOf(const std::exception& e)
{
    // An exception of another kind gives an empty text, so the callers' searches fail instead of
    // using a null pointer.
    const auto* w = dynamic_cast<const WException*>(&e);
    return w ? std::wstring(w->Description()) : L"";
}

TEST(RefCount, ANewObjectNeverTakenIsDeletedThroughItsDestructorAlone)
{
    LONG seen = 0;
    auto* object = new Tracked(&seen);
    EXPECT_EQ(object->RefCount(), RefCountable::INIT_REFCOUNT);
    delete object;
    EXPECT_EQ(seen, RefCountable::INIT_REFCOUNT);
    {
        Tracked onStack(&seen);
    }
    EXPECT_EQ(seen, RefCountable::INIT_REFCOUNT);
}

TEST(RefCount, TakingAndDroppingOnceDeletesWithTheDestroyCount)
{
    LONG seen = 0;
    int deletions = 0;
    auto* object = new Tracked(&seen, &deletions);
    object->AddRef();
    EXPECT_EQ(object->RefCount(), 1);
    object->Release();
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(seen, RefCountable::DESTROY_REFCOUNT);
}

TEST(RefCount, HoldersShareTheObjectUntilTheLastGoes)
{
    int deletions = 0;
    auto* object = new Tracked(nullptr, &deletions);
    {
        RefPtr<Tracked> first(object);
        EXPECT_EQ(object->RefCount(), 1);
        {
            RefPtr<Tracked> second = first;
            RefPtr<Tracked> third;
            third = second;
            EXPECT_EQ(object->RefCount(), 3);
            // Moving hands the reference over: first, second and moved make 3, and third is left
            // empty.
            RefPtr<Tracked> moved(std::move(third));
            EXPECT_EQ(object->RefCount(), 3);
            EXPECT_FALSE(third);
        }
        EXPECT_EQ(object->RefCount(), 1);
        first = first; // self-assignment keeps the reference
        EXPECT_EQ(object->RefCount(), 1);
        EXPECT_EQ(deletions, 0);
    }
    EXPECT_EQ(deletions, 1);
}

TEST(RefCount, DroppingANewObjectFailsTheCountAssertion)
{
    // On the stack, the object can still be read after the failed Release(), and it may be
    // destroyed because its count is unchanged.
    Tracked object;
    try
    {
        object.Release();
        FAIL() << "no assertion";
    }
    catch (const StrAssertionFailed& e)
    {
        EXPECT_NE(DescriptionOf(e).find(L"m_refCount > 0 && m_refCount < INIT_REFCOUNT"), std::wstring::npos)
            << DescriptionOf(e);
    }
    EXPECT_EQ(object.RefCount(), RefCountable::INIT_REFCOUNT);
}

TEST(RefCount, AnEmptyHolderFailsItsAssertionWhenUsed)
{
    RefPtr<Tracked> empty;
    try
    {
        (void)empty->RefCount();
        FAIL() << "no assertion";
    }
    catch (const StrAssertionFailed& e)
    {
        EXPECT_NE(DescriptionOf(e).find(L"m_ptr != 0"), std::wstring::npos) << DescriptionOf(e);
    }
    EXPECT_THROW((void)*empty, StrAssertionFailed);
}

// In a child run: an object destroyed while a reference still holds it.
TEST(RefCountChild, DestroyedWhileHeld)
{
    wchar_t mode[16] = {};
    if (!GetEnvironmentVariableW(uitest::ChildModeVariable, mode, 16))
        GTEST_SKIP() << "runs only as the child of RefCount tests";
    auto* object = new Tracked;
    // Two references leave the count at 2, which is neither of the values allowed at destruction.
    object->AddRef();
    object->AddRef();
    delete object;
}

TEST(RefCount, DestroyingAHeldObjectReportsWithoutThrowingAndEndsTheProcess)
{
    uitest::ChildProcess child(uitest::SelfWithFilter("RefCountChild.DestroyedWhileHeld"), uitest::ChildModeVariable,
                               L"1");
    ASSERT_TRUE(child.Started());
    // The child ends inside the delete, so its exit code and its output are all there is to check.
    EXPECT_EQ(child.Wait(), AssertionExitCode);
    EXPECT_NE(child.Output().find("m_refCount == DESTROY_REFCOUNT || m_refCount == INIT_REFCOUNT"), std::string::npos)
        << child.Output();
}

} // namespace
