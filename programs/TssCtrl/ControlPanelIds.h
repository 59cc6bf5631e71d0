// Resource and control ids of the control panel's dialog.
#pragma once

#define IDD_CONTROL_PANEL 100
#define IDC_SERVICE_STATE 1001
#define IDC_START_SERVICE 1002
#define IDC_STOP_SERVICE 1003
