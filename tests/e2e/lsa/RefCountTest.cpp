// The shared reference count "RefCount" in HKLM\SOFTWARE\Tandrel\TnLsa (32-bit view).
#include "LsaMachine.h"

#include <optional>

#include "winsys/RegException.h"
#include "core/TnLsaRefCount.h"

using namespace lsa_test;

namespace {

// Checks how the stored count changes by one, from a missing key up to the largest value. A table
// gives each case a starting state, a change, the expected return value and the expected stored
// value. The key is deleted around each test and again before each case, so no count leaks into
// the next. A separate test covers a value of the wrong type.
constexpr DWORD Largest = 0xFFFFFFFF;

void CreateKeyWithoutValue()
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Tandrel\\TnLsa", 0, nullptr, 0,
                              KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

class RefCountTest : public ::testing::Test
{
protected:
    void SetUp() override { DeleteCountKey(); }
    void TearDown() override { DeleteCountKey(); }
};

} // namespace

TEST_F(RefCountTest, ChangesByOneWithinItsLimits)
{
    enum Start
    {
        NoKey,
        KeyWithoutValue,
        Stored
    };
    const struct
    {
        const char* what;
        Start start;
        // Written only when start is Stored; the other two states ignore it.
        DWORD stored;
        RefCountChange change;
        DWORD result;
        std::optional<DWORD> after; // nullopt: no value written
    } cases[] = {
        {"increase, new key", NoKey, 0, RefCountChange::Increase, 1, 1},
        {"increase, missing value", KeyWithoutValue, 0, RefCountChange::Increase, 1, 1},
        {"increase", Stored, 1, RefCountChange::Increase, 2, 2},
        {"increase at the largest value", Stored, Largest, RefCountChange::Increase, Largest, Largest},
        {"decrease", Stored, 2, RefCountChange::Decrease, 1, 1},
        {"decrease to 0 keeps the value", Stored, 1, RefCountChange::Decrease, 0, 0},
        {"decrease at 0", Stored, 0, RefCountChange::Decrease, 0, 0},
        {"decrease, new key", NoKey, 0, RefCountChange::Decrease, 0, std::nullopt},
        {"decrease, missing value", KeyWithoutValue, 0, RefCountChange::Decrease, 0, std::nullopt},
        {"decrease at the largest value", Stored, Largest, RefCountChange::Decrease, Largest, Largest},
    };
    for (const auto& c : cases)
    {
        DeleteCountKey();
        if (c.start == KeyWithoutValue)
            CreateKeyWithoutValue();
        if (c.start == Stored)
            SetRefCount(c.stored);
        // At 0xFFFFFFFF the count stays put in both directions: one more would wrap it to 0, and a
        // decrease leaves it there too.
        EXPECT_EQ(ChangeRefCount(c.change), c.result) << c.what;
        // The optional keeps "no value" apart from 0: a decrease from 1 must leave a stored 0,
        // while a decrease without a value must not create one.
        EXPECT_EQ(RefCount(), c.after) << c.what;
    }
}

TEST_F(RefCountTest, AValueThatIsNotANumberIsRaised)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Tandrel\\TnLsa", 0, nullptr, 0,
                              KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const wchar_t text[] = L"two";
    // The size is in bytes and includes the terminator, as REG_SZ data should.
    RegSetValueExW(key, L"RefCount", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
    RegCloseKey(key);
    EXPECT_THROW(ChangeRefCount(RefCountChange::Increase), Ravix::RegException);
    // A stored 0 would fail here too, because only an empty optional is false.
    EXPECT_FALSE(RefCount()) << "left as it was";
}
