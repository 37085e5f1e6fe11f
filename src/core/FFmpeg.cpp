/*
 * Supplies the allocation, cleanup and error text that the FFmpeg owners in the header rely on.
 */
#include "core/FFmpeg.h"

#include <array>

namespace ff {

void freeCustomIo(AVIOContext* context)
{
    // FFmpeg may have replaced the buffer that it was given, so the context's own pointer is freed.
    av_freep(&context->buffer);
    avio_context_free(&context);
}

CustomIo makeCustomIo(int bufferBytes, void* opaque, ReadCallback read)
{
    auto* buffer = static_cast<uint8_t*>(av_malloc(bufferBytes));
    if (!buffer)
        return nullptr;

    // The 0 makes the context read-only, hence no write callback; without a seek callback the
    // input can't be seeked.
    CustomIo context(avio_alloc_context(buffer, bufferBytes, 0, opaque, read, nullptr, nullptr));
    // The buffer passes to the context only if one was made; otherwise it has to be freed here.
    if (!context)
        av_free(buffer);
    return context;
}

Dictionary::Dictionary(std::initializer_list<std::pair<const char*, const char*>> entries)
{
    for (const auto& [key, value] : entries)
        set(key, value);
}

Dictionary::~Dictionary()
{
    av_dict_free(&m_entries);
}

void Dictionary::set(const char* key, const char* value)
{
    // With flags of 0 FFmpeg copies both strings, and setting a key again replaces its value.
    av_dict_set(&m_entries, key, value, 0);
}

QString errorText(int error)
{
    std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
    av_strerror(error, text.data(), text.size());
    return QString::fromUtf8(text.data());
}

} // namespace ff
