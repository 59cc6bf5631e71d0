#pragma once
// Printing to the standard output stream.
#include <string_view>

// Writes the text to NoCrtStdOut.
void Print(std::wstring_view text);
// Writes the text, then the stream's line end.
void PrintLine(std::wstring_view text = {});

// Receives a copy of everything printed (a run's log file); it must not print and must not raise.
class ConsoleCopy
{
public:
    virtual void Copy(std::wstring_view text, bool lineEnd) noexcept = 0;

protected:
    ~ConsoleCopy() = default;
};

// Sets the receiver (nullptr: none); the output itself is unchanged.
void SetConsoleCopy(ConsoleCopy* copy);
