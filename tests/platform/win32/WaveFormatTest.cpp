/*
 * Checks that a stream format survives the way to a wave format and back, and that contradictory
 * or unsupported wave formats are refused.
 */
#include "platform/win32/WaveFormat.h"

#include <gmock/gmock.h>

TEST(WaveFormat, OnlyFormatsThatAgreeWithThemselvesBecomeStreamFormats)
{
    const StreamFormat surround{44100, 6, SampleType::Float32, 0x3F};
    EXPECT_EQ(toStreamFormat(toWaveFormat(surround).Format), surround);
    EXPECT_EQ(toStreamFormat({WAVE_FORMAT_PCM, 2, 8000, 32000, 4, 16, 0}), (StreamFormat{8000, 2}));

    // Two 16-bit channels at 8000 Hz need blocks of 4 bytes and 32000 bytes a second; the short
    // block has 2.
    const std::pair<const char*, WAVEFORMATEX> refused[] = {
        {"8 bits", {WAVE_FORMAT_PCM, 1, 8000, 8000, 1, 8, 0}},
        {"no channels", {WAVE_FORMAT_PCM, 0, 8000, 0, 0, 16, 0}},
        {"block too short", {WAVE_FORMAT_PCM, 2, 8000, 16000, 2, 16, 0}},
        {"wrong byte rate", {WAVE_FORMAT_PCM, 2, 8000, 16000, 4, 16, 0}},
        {"extension missing", {WAVE_FORMAT_EXTENSIBLE, 2, 8000, 32000, 4, 16, 0}},
    };
    for (const auto& [fault, format] : refused)
        EXPECT_FALSE(toStreamFormat(format)) << fault;
}
