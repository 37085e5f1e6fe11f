#pragma once

#include "platform/Handle.h"
#include "platform/win32/Types.h"

constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;

// Any thread may use any event. A handle is never reused, so a call with a closed one just fails.

/// Never fails. The attributes and the name are not used.
HANDLE CreateEventW(void* attributes, BOOL isManualReset, BOOL isSignalled, LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL CloseHandle(HANDLE event);

DWORD WaitForSingleObject(HANDLE event, DWORD timeoutMs);
/// WAIT_OBJECT_0 plus the index of the first event that is signalled. Waiting for all is not supported.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* events, BOOL waitForAll, DWORD timeoutMs);

using EventHandle = Handle<void, CloseHandle>;

/// An auto-reset event that is not signalled.
EventHandle makeEvent();
