#pragma once

#include "platform/win32/Types.h"

struct LARGE_INTEGER {
    LONGLONG QuadPart;
};

/// std::chrono::steady_clock in units of 100 ns. These never fail.
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* countsPerSecond);

struct OSVERSIONINFOEXW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    BYTE wProductType;
};

constexpr DWORD VER_MINORVERSION = 0x01;
constexpr DWORD VER_MAJORVERSION = 0x02;
constexpr DWORD VER_SERVICEPACKMINOR = 0x10;
constexpr DWORD VER_SERVICEPACKMAJOR = 0x20;
constexpr DWORD VER_PRODUCT_TYPE = 0x80;
constexpr BYTE VER_EQUAL = 1;
constexpr BYTE VER_LESS_EQUAL = 5;
constexpr BYTE VER_NT_WORKSTATION = 1;

DWORDLONG VerSetConditionMask(DWORDLONG conditions, DWORD field, BYTE condition);
/// This layer answers as a workstation of version 10.0. Of the four numbers, the most significant one that
/// differs decides.
BOOL VerifyVersionInfoW(const OSVERSIONINFOEXW* version, DWORD fields, DWORDLONG conditions);

constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x200;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x1000;
constexpr WORD LANG_ENGLISH = 0x09;
constexpr WORD SUBLANG_ENGLISH_US = 0x01;

constexpr DWORD MAKELANGID(WORD language, WORD dialect)
{
    return DWORD(dialect) << 10 | language;
}

/// The English text of an HRESULT, with a line end. Returns its length: 0 when it is unknown or does not fit.
DWORD FormatMessageW(DWORD flags, const void* source, DWORD code, DWORD language, LPWSTR buffer, DWORD size,
                     void* inserts);
