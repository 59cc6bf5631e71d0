/*
 * Looks up an English fallback text for a Windows error code. The table is constant and is scanned
 * from the top, so there is no state, no setup and no order of calls to keep. The result is a view
 * of a string literal: it stays valid for the life of the process and must not be freed.
 */
#include "foundation/BuiltInErrorTexts.h"

namespace {

struct BuiltInErrorTextEntry
{
    // Win32, network management and Winsock codes do not overlap, so the number alone is enough as
    // a key: 5 is a general system error, 2221 an account error, 10061 a socket error.
    DWORD code;
    const wchar_t* text;
};

// Each code has one row. The rows are in rising order, but the lookup does not depend on it; if a
// code were entered twice, the upper row would win. The texts carry no line end, so they can be
// placed inside a longer message as they are.
constexpr BuiltInErrorTextEntry BuiltInErrorTexts[] = {
    {1, L"Incorrect function."},
    {2, L"The system cannot find the file specified."},
    {3, L"The system cannot find the path specified."},
    {4, L"The system cannot open the file."},
    {5, L"Access is denied."},
    {6, L"The handle is invalid."},
    {8, L"Not enough storage is available to process this command."},
    {14, L"Not enough storage is available to complete this operation."},
    {86, L"The specified network password is not correct."},
    {2221, L"The user name could not be found."},
    {2226, L"This operation is only allowed on the primary domain controller of the domain."},
    {2245, L"The password does not meet the password policy requirements. Check the minimum password length, "
           L"password complexity and password history requirements."},
    {2351, L"This computer name is invalid."},
    {10004, L"A blocking operation was interrupted by a call to WSACancelBlockingCall."},
    {10009, L"The file handle supplied is not valid."},
    {10013, L"An attempt was made to access a socket in a way forbidden by its access permissions."},
    {10014, L"The system detected an invalid pointer address in attempting to use a pointer argument in a call."},
    {10022, L"An invalid argument was supplied."},
    {10024, L"A non-blocking socket operation could not be completed immediately."},
    {10035, L"A non-blocking socket operation could not be completed immediately."},
    {10036, L"A blocking operation is currently executing."},
    {10037, L"An operation was attempted on a non-blocking socket that already had an operation in progress."},
    {10048, L"Only one usage of each socket address (protocol/network address/port is normally permitted."},
    {10049, L"The requested address is not valid in its context."},
    {10050, L"A socket operation encountered a dead network."},
    {10052, L"The connection has been broken due to keep-alive activity detecting a failure while the operation "
            L"was in progress."},
    {10053, L"An established connection was aborted by the software in your host machine."},
    {10054, L"An existing connection was forcibly closed by the remote host."},
    {10057, L"A request to send or receive data was disallowed because the socket is not connected and (when "
            L"sending on a datagram socket using a sendto call no address was supplied."},
    {10058, L"A request to send or receive data was disallowed because the socket had already been shut down in "
            L"that direction with a previous shutdown call."},
    {10060, L"A connection attempt failed because the connected party did not properly respond after a period of "
            L"time, or established connection failed because connected host has failed to respond."},
    {10061, L"No connection could be made because the target machine actively refused it."},
    {11001, L"No such host is known."},
};

} // namespace

std::wstring_view BuiltInErrorText(DWORD code)
{
    // Code 5 stops at the fifth row; code 7 has no row, so the loop runs to the end.
    for (const BuiltInErrorTextEntry& entry : BuiltInErrorTexts)
        if (entry.code == code)
            return entry.text;
    // An unknown code is an ordinary result: callers test for an empty view. Code 0 ends here too.
    return {};
}
