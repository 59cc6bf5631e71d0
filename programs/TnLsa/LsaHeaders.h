// The LSA package interface headers, with NTSTATUS codes from ntstatus.h.
#pragma once

#define WIN32_NO_STATUS
#include <windows.h>
#undef WIN32_NO_STATUS
#include <ntstatus.h>

#define SECURITY_WIN32
#include <sspi.h>
#include <ntsecapi.h>
#include <ntsecpkg.h>

#define TN_LSA_EXPORT extern "C" __declspec(dllexport)
