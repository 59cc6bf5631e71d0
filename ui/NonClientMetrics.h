#pragma once
// The system's non-client metrics (frame, caption and their fonts).
#include <windows.h>

// The record size the running Windows accepts: 504 from Windows Vista on, 500 before (no padded border).
UINT NonClientMetricsSize();

// SPI_GETNONCLIENTMETRICS with that size; false when the system does not answer.
bool ReadNonClientMetrics(NONCLIENTMETRICSW& metrics);
