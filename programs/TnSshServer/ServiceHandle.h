// Owns a handle of the service control manager or of one service.
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

struct ServiceHandleClose {
    void operator()(SC_HANDLE handle) const { CloseServiceHandle(handle); }
};
using ServiceHandle = std::unique_ptr<std::remove_pointer_t<SC_HANDLE>, ServiceHandleClose>;
