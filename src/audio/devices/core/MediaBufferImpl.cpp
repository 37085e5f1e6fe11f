/*
 * The byte block gets its full size at construction and never grows; only the count of valid bytes
 * changes.
 */
#include "audio/devices/core/MediaBufferImpl.h"

MediaBufferImpl::MediaBufferImpl(DWORD maxLength)
    : m_data(maxLength)
{
}

HRESULT MediaBufferImpl::SetLength(DWORD length)
{
    // A length beyond the block is refused and the previous one stays; a length equal to its size
    // is accepted.
    if (length > m_data.size())
        return E_INVALIDARG;
    m_length = length;
    return S_OK;
}

HRESULT MediaBufferImpl::GetMaxLength(DWORD* maxLength)
{
    if (!maxLength)
        return E_POINTER;
    *maxLength = static_cast<DWORD>(m_data.size());
    return S_OK;
}

HRESULT MediaBufferImpl::GetBufferAndLength(BYTE** data, DWORD* length)
{
    if (!data || !length)
        return E_POINTER;
    *data = m_data.data();
    *length = m_length;
    return S_OK;
}
