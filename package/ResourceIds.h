// Identifiers of the installer's resources; the resource script and the code share them.
#pragma once

#define IDD_INSTALLER 103
#define IDI_INSTALLER_LARGE 117
#define IDI_INSTALLER_SMALL 119
#define IDR_LICENCE_AGREEMENT 129
#define IDR_PACKAGE_CONTENTS 130
#define IDR_PACKAGE 130
#define IDR_PACKAGE_INTEGRITY 131
