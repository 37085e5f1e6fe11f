/*
 * Maps the Windows integer, handle and result types to standard ones, and defines HRESULT codes
 * with the two tests that read them. The sign of a result tells failure from success, so the codes
 * and both tests depend on HRESULT staying a signed 32-bit type.
 */
#pragma once

#include <cstddef>
#include <cstdint>

// The widths are those of Windows, whatever `long` is here. Only WCHAR differs: it holds a whole code point.
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using UINT32 = uint32_t;
using UINT64 = uint64_t;
using ULONG = uint32_t;
using LONG = int32_t;
using LONGLONG = int64_t;
using DWORDLONG = uint64_t;
using DWORD_PTR = uintptr_t;
using UINT_PTR = uintptr_t;
using BOOL = int32_t;
using WCHAR = wchar_t;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using HANDLE = void*;
using HWND = void*;
using HRESULT = int32_t;
/// In units of 100 ns.
using REFERENCE_TIME = int64_t;

// Macros, because C libraries define them too.
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// S_OK and S_FALSE both pass, so a caller that must tell them apart has to compare with the
// constant itself.
constexpr bool SUCCEEDED(HRESULT result)
{
    return result >= 0;
}

constexpr bool FAILED(HRESULT result)
{
    return result < 0;
}

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
// The literal is too large for a signed 32-bit number, so the cast wraps it: 0x80004001 becomes
// -2147467263, which is below zero and makes FAILED true.
constexpr auto E_NOTIMPL = HRESULT(0x80004001);
constexpr auto E_NOINTERFACE = HRESULT(0x80004002);
constexpr auto E_POINTER = HRESULT(0x80004003);
constexpr auto E_FAIL = HRESULT(0x80004005);
constexpr auto E_ACCESSDENIED = HRESULT(0x80070005);
constexpr auto E_INVALIDARG = HRESULT(0x80070057);
constexpr auto E_NOTFOUND = HRESULT(0x80070490);
constexpr auto REGDB_E_CLASSNOTREG = HRESULT(0x80040154);

constexpr auto DMO_E_INVALIDSTREAMINDEX = HRESULT(0x80040201);
constexpr auto DMO_E_TYPE_NOT_SET = HRESULT(0x80040203);
constexpr auto DMO_E_TYPE_NOT_ACCEPTED = HRESULT(0x80040205);

constexpr auto AUDCLNT_E_NOT_INITIALIZED = HRESULT(0x88890001);
constexpr auto AUDCLNT_E_ALREADY_INITIALIZED = HRESULT(0x88890002);
constexpr auto AUDCLNT_E_WRONG_ENDPOINT_TYPE = HRESULT(0x88890003);
constexpr auto AUDCLNT_E_DEVICE_INVALIDATED = HRESULT(0x88890004);
constexpr auto AUDCLNT_E_BUFFER_TOO_LARGE = HRESULT(0x88890006);
constexpr auto AUDCLNT_E_OUT_OF_ORDER = HRESULT(0x88890007);
constexpr auto AUDCLNT_E_UNSUPPORTED_FORMAT = HRESULT(0x88890008);
constexpr auto AUDCLNT_E_INVALID_SIZE = HRESULT(0x88890009);
constexpr auto AUDCLNT_E_ENDPOINT_CREATE_FAILED = HRESULT(0x8889000F);
constexpr auto AUDCLNT_E_EVENTHANDLE_NOT_EXPECTED = HRESULT(0x88890011);
constexpr auto AUDCLNT_E_EVENTHANDLE_NOT_SET = HRESULT(0x88890014);
// The top bit is clear, so this is positive and needs no cast. SUCCEEDED accepts it, and a caller
// that tests only with FAILED will not notice the empty buffer.
constexpr HRESULT AUDCLNT_S_BUFFER_EMPTY = 0x08890001;
