/*
 * Checks that a lazy singleton is built once, by its accessor alone, and that the installer state
 * built on this idea starts with known values. Counted records its constructions in a static
 * counter shared by the tests.
 */
#include <gtest/gtest.h>
#include <thread>
#include <vector>
#include "core/InstallerState.h"

namespace {
class Counted : public LazySingletonObject<Counted>
{
public:
    static inline int constructions = 0;
    Counted()
    {
        ++constructions;
        // Keeps the first construction open long enough for the other threads to arrive during it.
        Sleep(20);
    }
};
} // namespace

TEST(LazySingleton, ConstructionOutsideTheAccessorIsRefused)
{
    EXPECT_THROW(Counted{}, IncorrectInstantiation);
}

TEST(LazySingleton, ThreadsRacingForTheFirstUseShareOneInstance)
{
    std::vector<std::thread> threads;
    // Sized beforehand, so each thread writes its own element and the vector never reallocates.
    std::vector<Counted*> seen(8);
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &LazySingleton<Counted>::Instance(); });
    for (auto& t : threads)
        t.join();
    // Refused attempts do not count: the base class throws before the constructor body increments
    // the counter.
    EXPECT_EQ(Counted::constructions, 1);
    for (Counted* p : seen)
        EXPECT_EQ(p, seen.front());
    EXPECT_THROW(Counted{}, IncorrectInstantiation);
}

TEST(InstallerState, StartsWithTheDocumentedValuesAndCanBeReset)
{
    InstallerStateRecord& state = InstallerState();
    EXPECT_EQ(&state, &InstallerState());
    EXPECT_TRUE(state.interactive);
    EXPECT_FALSE(state.force);
    EXPECT_EQ(state.abortOnWarningMask, 0);
    EXPECT_EQ(state.warnings, 0u);
    state.warnings = 17;
    state.installDir = L"C:\\x";
    // Assigns only the fields part of the record, so the one shared object stays in place and the
    // reference remains valid.
    static_cast<InstallerStateFields&>(state) = InstallerStateFields{};
    EXPECT_EQ(state.warnings, 0u);
    EXPECT_TRUE(state.installDir.empty());
    EXPECT_FALSE(TssInstallerState().startService);
}
