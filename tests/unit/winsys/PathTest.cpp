/*
 * Checks joining and splitting of paths as plain text. Joining removes or adds backslashes at the
 * seam, and splitting drops trailing ones before it looks for the last component.
 */
#include "winsys/Path.h"

#include <gtest/gtest.h>

TEST(JoinPath, PutsExactlyOneBackslashBetweenTheParts)
{
    // An empty second part still gets the backslash, so dir becomes dir\, but an empty first part
    // adds none.
    struct Case
    {
        const wchar_t* a;
        const wchar_t* b;
        const wchar_t* joined;
    } cases[] = {
        {L"C:\\Program Files", L"Tandrel SSH Server", L"C:\\Program Files\\Tandrel SSH Server"},
        {L"C:\\", L"uninst.exe", L"C:\\uninst.exe"},
        {L"C:\\dir", L"\\file", L"C:\\dir\\file"},
        {L"C:\\dir\\", L"\\file", L"C:\\dir\\file"},
        {L"SOFTWARE\\Tandrel", L"Tandrel SSH Server - Lab", L"SOFTWARE\\Tandrel\\Tandrel SSH Server - Lab"},
        {L"dir", L"", L"dir\\"},
        {L"", L"file", L"file"},
        {L"\\\\srv\\share", L"sub\\f.txt", L"\\\\srv\\share\\sub\\f.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.joined, JoinPath(c.a, c.b));
}

TEST(SplitPath, LastComponentAndParentIgnoreTrailingBackslashes)
{
    struct Case
    {
        const wchar_t* path;
        const wchar_t* parent;
        const wchar_t* last;
    } cases[] = {
        {L"C:\\Program Files\\Tandrel SSH Server - Lab", L"C:\\Program Files", L"Tandrel SSH Server - Lab"},
        {L"C:\\Old\\sub\\", L"C:\\Old", L"sub"},
        {L"C:\\Old\\\\", L"C:", L"Old"},
        {L"C:\\file", L"C:", L"file"},
        {L"name", L"", L"name"},
        {L"", L"", L""},
    };
    for (const Case& c : cases)
    {
        const PathParts parts = SplitPath(c.path);
        EXPECT_EQ(c.parent, parts.parent);
        EXPECT_EQ(c.last, parts.lastComponent);
    }
}
