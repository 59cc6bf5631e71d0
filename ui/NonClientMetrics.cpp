/*
 * Asks the system for its non-client metrics, with the record size chosen by Windows version.
 */
#include "ui/NonClientMetrics.h"

#include "winsys/WindowsVersion.h"

namespace {
constexpr UINT VistaSize = 504;
constexpr UINT OlderSize = 500;
} // namespace

UINT NonClientMetricsSize()
{
    return IsAtLeast(CurrentWindowsVersion(), VER_PLATFORM_WIN32_NT, 6, 0) ? VistaSize : OlderSize;
}

bool ReadNonClientMetrics(NONCLIENTMETRICSW& metrics)
{
    metrics = NONCLIENTMETRICSW{};
    // The system checks this size and refuses one it does not know.
    metrics.cbSize = NonClientMetricsSize();
    return SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0) != FALSE;
}
