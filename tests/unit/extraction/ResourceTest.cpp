// Extract reads the package from the executable's resource "BINARY"/130.
#include <gtest/gtest.h>

#include "ExtractionFixture.h"
#include "InstallLib/WriteFilesFromLzmaStream.h"
#include "tests/fixtures/lzmaenc/TestContainer.h"
#include "foundation/WException.h"
#include "testsupport/ImportSeam.h"

namespace {

// The resource functions of the test executable answer with this stream for BINARY/130.
const Bytes* servedStream = nullptr;
const HRSRC ServedResource = reinterpret_cast<HRSRC>(0x130);
const HGLOBAL ServedLoaded = reinterpret_cast<HGLOBAL>(0x131);

bool IsPackage(LPCWSTR name, LPCWSTR type)
{
    return IS_INTRESOURCE(name) && reinterpret_cast<ULONG_PTR>(name) == 130 && !IS_INTRESOURCE(type) &&
           std::wstring(type) == L"BINARY";
}
HRSRC WINAPI ServeFind(HMODULE module, LPCWSTR name, LPCWSTR type)
{
    if (module == GetModuleHandleW(nullptr) && IsPackage(name, type))
        return ServedResource;
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}
HGLOBAL WINAPI ServeLoad(HMODULE, HRSRC resource) { return resource == ServedResource ? ServedLoaded : nullptr; }
LPVOID WINAPI ServeLock(HGLOBAL loaded)
{
    return loaded == ServedLoaded ? const_cast<BYTE*>(servedStream->data()) : nullptr;
}
DWORD WINAPI ServeSize(HMODULE, HRSRC resource)
{
    return resource == ServedResource ? static_cast<DWORD>(servedStream->size()) : 0;
}

}  // namespace

TEST_F(ExtractionTest, ExtractUnpacksTheResourceBinary130)
{
    const Bytes stream = CompressAlone(TestContainer().Entry("a", "from the resource", 8).Raw());
    servedStream = &stream;
    testsupport::ImportHook<decltype(&::FindResourceW)> find("FindResourceW", &ServeFind);
    testsupport::ImportHook<decltype(&::LoadResource)> load("LoadResource", &ServeLoad);
    testsupport::ImportHook<decltype(&::LockResource)> lock("LockResource", &ServeLock);
    testsupport::ImportHook<decltype(&::SizeofResource)> size("SizeofResource", &ServeSize);
    WriteFilesFromLzmaStream operation;
    operation.Extract(Targets(), 8);
    operation.Commit();
    EXPECT_EQ(Files(), (std::map<std::wstring, std::string>{{L"a", "from the resource"}}));
}

TEST_F(ExtractionTest, MissingResourceNamesFindResourceW)
{
    // The test executable has no package resource.
    WriteFilesFromLzmaStream operation;
    std::wstring error;
    try {
        operation.Extract(Targets(), WriteFilesFromLzmaStream::AllGroups);
    } catch (const InstallError& e) {
        error = e.Description();
    }
    const std::wstring prefix = L"FindResourceW() failed: Windows error 181";
    EXPECT_EQ(error.substr(0, prefix.size()), prefix) << error;
}
