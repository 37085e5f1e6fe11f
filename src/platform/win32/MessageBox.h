#pragma once

#include "platform/win32/Types.h"

constexpr UINT MB_OK = 0;
constexpr int IDOK = 1;

/// Logs the text, shows it on the GUI thread and waits until the user has closed it. Any thread may call it.
/// The GUI thread may well be waiting for the caller, so the caller stops waiting whenever that thread has
/// not run its event loop for a second; the box is shown all the same.
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR title, UINT buttons);
