// The COM and OLE scope: the thread is initialised inside it and as before after it, also when starting fails
// because the thread already is in another apartment.
#include <gtest/gtest.h>

#include <windows.h>
#include <ole2.h>

#include <optional>

#include "winsys/ComResult.h"
#include "winsys/ComScope.h"
#include "testsupport/ImportSeam.h"
#include "testsupport/ScopedHandles.h"

namespace {

// What a multithreaded start on this thread answers: S_OK when COM is not initialised here, S_FALSE when the
// thread is in the multithreaded apartment already, RPC_E_CHANGED_MODE when it is in a single-threaded one.
HRESULT MultithreadedProbe()
{
    const HRESULT result = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (SUCCEEDED(result))
        CoUninitialize();
    return result;
}

struct Observed
{
    std::optional<HRESULT> raised; // the HRESULT of the ComException the scope raised
    HRESULT inside = E_UNEXPECTED;
    HRESULT after = E_UNEXPECTED;
};

struct Case
{
    const char* name;
    bool alreadyMultithreaded;
    bool ole;
    std::optional<HRESULT> raised;
    HRESULT inside;
    HRESULT after;
};

// Runs on a thread of its own, so that no apartment is left behind on the test's thread.
DWORD WINAPI RunCase(void* parameter)
{
    auto& [row, observed] = *static_cast<std::pair<const Case*, Observed>*>(parameter);
    if (row->alreadyMultithreaded && FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)))
        return 1;
    try
    {
        std::optional<Ravix::ComScope> scope;
        if (row->ole)
            scope.emplace(Ravix::ComScope::Ole);
        else
            scope.emplace(COINIT_APARTMENTTHREADED);
        observed.inside = MultithreadedProbe();
    }
    catch (const Ravix::ComException& error)
    {
        observed.raised = error.code;
        observed.inside = MultithreadedProbe();
    }
    observed.after = MultithreadedProbe();
    if (row->alreadyMultithreaded)
        CoUninitialize();
    return 0;
}

TEST(ComScope, InitialisesForTheScopeAndLeavesTheThreadAsItWas)
{
    const Case cases[] = {
        {"a single-threaded apartment", false, false, std::nullopt, RPC_E_CHANGED_MODE, S_OK},
        {"OLE", false, true, std::nullopt, RPC_E_CHANGED_MODE, S_OK},
        // The thread stays in its multithreaded apartment: a start that failed is not undone.
        {"a single-threaded apartment on a multithreaded thread", true, false, RPC_E_CHANGED_MODE, S_FALSE, S_FALSE},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        std::pair<const Case*, Observed> run{&row, {}};
        const testsupport::ScopedHandle thread(CreateThread(nullptr, 0, &RunCase, &run, 0, nullptr));
        ASSERT_TRUE(thread);
        WaitForSingleObject(thread.get(), INFINITE);
        DWORD exitCode = 0;
        GetExitCodeThread(thread.get(), &exitCode);
        ASSERT_EQ(exitCode, 0u);
        EXPECT_EQ(run.second.raised, row.raised);
        EXPECT_EQ(run.second.inside, row.inside);
        EXPECT_EQ(run.second.after, row.after);
    }
}

// OLE that cannot be started (Windows refuses it on a multithreaded thread) is not stopped at the scope's end:
// that would take away a start the thread made before.
HRESULT oleStart = S_OK;
int oleStops = 0;
HRESULT WINAPI AnsweredOleStart(LPVOID)
{
    return oleStart;
}
void WINAPI CountedOleStop()
{
    ++oleStops;
}

TEST(ComScope, OleIsStoppedOnlyWhenItStarted)
{
    const struct
    {
        HRESULT start;
        int stops;
    } cases[] = {{S_OK, 1}, {S_FALSE, 1}, {RPC_E_CHANGED_MODE, 0}, {E_OUTOFMEMORY, 0}};
    for (const auto& row : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << row.start);
        oleStart = row.start;
        oleStops = 0;
        {
            const testsupport::ImportHook<decltype(&::OleInitialize)> start("OleInitialize", &AnsweredOleStart);
            const testsupport::ImportHook<decltype(&::OleUninitialize)> stop("OleUninitialize", &CountedOleStop);
            {
                const Ravix::ComScope ole(Ravix::ComScope::Ole);
            }
        }
        EXPECT_EQ(oleStops, row.stops);
    }
}

} // namespace
