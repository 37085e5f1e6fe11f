#pragma once

#include "platform/win32.h"

#include <vector>

/// A block of bytes for a media object to fill. One thread at a time.
class MediaBufferImpl final : public ComObject<IMediaBuffer> {
public:
    explicit MediaBufferImpl(DWORD maxLength);

    HRESULT SetLength(DWORD length) override;
    HRESULT GetMaxLength(DWORD* maxLength) override;
    HRESULT GetBufferAndLength(BYTE** data, DWORD* length) override;

private:
    std::vector<BYTE> m_data;
    DWORD m_length = 0; ///< How many of the bytes are valid.
};
