#include "Fuzzing.h"

#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

extern "C" {
#include <libavutil/log.h>
}

void startFuzzing(int argc, char** argv, std::vector<Bytes> (*makeSeeds)())
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    av_log_set_level(AV_LOG_QUIET);

    char** const end = argv + argc;
    char** const corpus = std::find_if(argv + 1, end, [](const char* argument) { return *argument != '-'; });
    if (corpus == end || !std::filesystem::is_directory(*corpus))
        return;

    const std::vector<Bytes> seeds = makeSeeds();
    for (size_t index = 0; index < seeds.size(); ++index) {
        std::ofstream file(std::filesystem::path(*corpus) / ("seed-" + std::to_string(index)));
        std::ranges::copy(seeds[index], std::ostreambuf_iterator(file));
    }
}

void require(bool condition, const char* expectation)
{
    if (condition)
        return;
    std::fprintf(stderr, "Not true: %s\n", expectation);
    std::abort();
}

FuzzInput::FuzzInput(const uint8_t* data, size_t size)
    : m_rest(data, size)
{
}

uint8_t FuzzInput::byte()
{
    if (atEnd())
        return 0;
    const uint8_t value = m_rest.front();
    m_rest = m_rest.subspan(1);
    return value;
}

std::span<const uint8_t> FuzzInput::block()
{
    const size_t low = byte();
    const size_t length = low | byte() << 8;
    const auto block = m_rest.first(std::min(length, m_rest.size()));
    m_rest = m_rest.subspan(block.size());
    return block;
}

void appendBlock(Bytes& input, std::span<const uint8_t> block)
{
    input.push_back(block.size() & 0xFF);
    input.push_back(block.size() >> 8);
    input.insert(input.end(), block.begin(), block.end());
}
