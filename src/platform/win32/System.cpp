/*
 * Provides a high-resolution counter, a version check and error texts. The counter and its
 * frequency are derived from one unit, so they agree. Version conditions are packed by
 * VerSetConditionMask and unpacked by VerifyVersionInfoW through the same shift, then tested
 * against a fixed version, whatever the host is. Error texts come from a table of known codes.
 */
#include "platform/win32/System.h"

#include "platform/win32/Text.h"

#include <bit>
#include <chrono>

namespace {

using Counts = std::chrono::duration<LONGLONG, std::ratio<1, 10'000'000>>;

constexpr OSVERSIONINFOEXW kVersion{sizeof kVersion, 10, 0, 0, 0, VER_NT_WORKSTATION};
constexpr int kBitsPerCondition = 3;

// Gives the place of a field's three bits in the mask. `field` must be a single flag: 0x80 is bit
// 7, so its condition lies at bits 21 to 23.
int conditionShift(DWORD field)
{
    return std::countr_zero(field) * kBitsPerCondition;
}

BYTE conditionOf(DWORDLONG conditions, DWORD field)
{
    return (conditions >> conditionShift(field)) & ((1 << kBitsPerCondition) - 1);
}

// `actual` comes from `kVersion`, `given` from the caller; a condition other than these two fails.
bool holds(BYTE condition, DWORD actual, DWORD given)
{
    return condition == VER_EQUAL ? actual == given : condition == VER_LESS_EQUAL && actual <= given;
}

struct ErrorText {
    HRESULT code;
    std::wstring_view text;
};

constexpr ErrorText kErrorTexts[] = {
    {S_OK, L"The operation succeeded."},
    {E_NOTIMPL, L"The operation is not implemented."},
    {E_NOINTERFACE, L"The object does not have that interface."},
    {E_POINTER, L"A pointer is null."},
    {E_FAIL, L"The operation failed."},
    {E_ACCESSDENIED, L"The operation is not allowed."},
    {E_INVALIDARG, L"An argument is not valid."},
    {E_NOTFOUND, L"There is no such device."},
    {REGDB_E_CLASSNOTREG, L"There is no such class."},
    {DMO_E_INVALIDSTREAMINDEX, L"The media object has no such stream."},
    {DMO_E_TYPE_NOT_SET, L"The media type has not been set."},
    {DMO_E_TYPE_NOT_ACCEPTED, L"The media type is not supported."},
    {AUDCLNT_E_NOT_INITIALIZED, L"The audio stream has not been initialized."},
    {AUDCLNT_E_ALREADY_INITIALIZED, L"The audio stream has been initialized already."},
    {AUDCLNT_E_WRONG_ENDPOINT_TYPE, L"The audio device does not work in that direction."},
    {AUDCLNT_E_DEVICE_INVALIDATED, L"The audio device or the sound server has gone."},
    {AUDCLNT_E_BUFFER_TOO_LARGE, L"The audio buffer has no room for that many frames."},
    {AUDCLNT_E_OUT_OF_ORDER, L"Audio buffers were not taken and released in turn."},
    {AUDCLNT_E_UNSUPPORTED_FORMAT, L"The audio device does not support that format."},
    {AUDCLNT_E_INVALID_SIZE, L"The number of frames does not match the audio buffer."},
    {AUDCLNT_E_ENDPOINT_CREATE_FAILED, L"The sound server did not open the stream."},
    {AUDCLNT_E_EVENTHANDLE_NOT_EXPECTED, L"The audio stream is not driven by an event."},
    {AUDCLNT_E_EVENTHANDLE_NOT_SET, L"The audio stream has not been given its event."},
};

} // namespace

BOOL QueryPerformanceCounter(LARGE_INTEGER* count)
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // One count is 100 ns, so 1.5 ms is 15000 counts. The steady clock does not follow changes of
    // the wall clock.
    count->QuadPart = std::chrono::duration_cast<Counts>(now).count();
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* countsPerSecond)
{
    countsPerSecond->QuadPart = Counts::period::den;
    return TRUE;
}

DWORDLONG VerSetConditionMask(DWORDLONG conditions, DWORD field, BYTE condition)
{
    // Without the test, a field of 0 would shift by more than the mask's 64 bits. Conditions are
    // ORed in, so set each field once.
    return field == 0 ? conditions : conditions | DWORDLONG(condition) << conditionShift(field);
}

BOOL VerifyVersionInfoW(const OSVERSIONINFOEXW* version, DWORD fields, DWORDLONG conditions)
{
    if ((fields & VER_PRODUCT_TYPE) &&
        !holds(conditionOf(conditions, VER_PRODUCT_TYPE), kVersion.wProductType, version->wProductType))
        return FALSE;

    const struct {
        DWORD field, actual, given;
    } numbers[] = {
        {VER_MAJORVERSION, kVersion.dwMajorVersion, version->dwMajorVersion},
        {VER_MINORVERSION, kVersion.dwMinorVersion, version->dwMinorVersion},
        {VER_SERVICEPACKMAJOR, kVersion.wServicePackMajor, version->wServicePackMajor},
        {VER_SERVICEPACKMINOR, kVersion.wServicePackMinor, version->wServicePackMinor},
    };
    // The first field that differs decides, so the table's order matters. For at most 6.3, major
    // 10 against 6 fails and minor is not looked at; for at most 10.1, major is equal and minor 0
    // passes against 1.
    for (const auto& number : numbers) {
        if ((fields & number.field) && number.actual != number.given)
            return holds(conditionOf(conditions, number.field), number.actual, number.given);
    }
    return TRUE;
}

DWORD FormatMessageW(DWORD, const void*, DWORD code, DWORD, LPWSTR buffer, DWORD size, void*)
{
    for (const ErrorText& error : kErrorTexts) {
        if (error.code != HRESULT(code))
            continue;
        const std::wstring line = std::wstring(error.text) + L"\r\n";
        // `>=` leaves room for a terminator: the S_OK line has 24 characters and two for the line
        // end, so it needs a size of 27. A smaller buffer is left alone, and 0 is returned as for
        // an unknown code.
        if (line.size() >= size)
            return 0;
        copyTruncated(line, {buffer, size});
        return DWORD(line.size());
    }
    return 0;
}
