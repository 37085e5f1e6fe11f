#pragma once

#include "platform/win32/Com.h"

/// Makes an object of the class CLSID_CWMAudioAEC.
HRESULT createVoiceCaptureDsp(REFIID iid, void** object);
