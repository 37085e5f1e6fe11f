#include "Fuzzing.h"

#include <QByteArray>
#include <QtGlobal>

#include <sanitizer/allocator_interface.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

extern "C" {
#include <libavutil/log.h>
}

namespace {

std::atomic<uint64_t> logLinesWritten = 0;
// Signed, since what was allocated before the hooks were installed is released without having been counted.
std::atomic<int64_t> heapHeld = 0;
std::atomic<int64_t> mostHeapHeld = 0;

void countAllocation(const volatile void*, size_t size)
{
    const auto bytes = static_cast<int64_t>(size);
    const int64_t held = heapHeld.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    int64_t most = mostHeapHeld.load(std::memory_order_relaxed);
    while (held > most && !mostHeapHeld.compare_exchange_weak(most, held, std::memory_order_relaxed)) {
    }
}

void countRelease(const volatile void* pointer)
{
    const size_t bytes = __sanitizer_get_allocated_size(const_cast<const void*>(pointer));
    heapHeld.fetch_sub(static_cast<int64_t>(bytes), std::memory_order_relaxed);
}

double processCpuSeconds()
{
    timespec time{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

} // namespace

void startFuzzing(int argc, char** argv, std::vector<Bytes> (*makeSeeds)())
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) { ++logLinesWritten; });
    av_log_set_level(AV_LOG_QUIET);
    __sanitizer_install_malloc_and_free_hooks(countAllocation, countRelease);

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

CostMeter::CostMeter()
    : m_cpuSeconds(processCpuSeconds())
    , m_heapBytes(heapHeld.load())
    , m_logLines(logLinesWritten.load())
{
    mostHeapHeld = m_heapBytes;
}

double CostMeter::cpuSeconds() const
{
    return processCpuSeconds() - m_cpuSeconds;
}

size_t CostMeter::peakHeapBytes() const
{
    return static_cast<size_t>(mostHeapHeld.load() - m_heapBytes);
}

int64_t CostMeter::heldHeapBytes() const
{
    return heapHeld.load() - m_heapBytes;
}

uint64_t CostMeter::logLines() const
{
    return logLinesWritten.load() - m_logLines;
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

Bytes fromBase64(const char* text)
{
    const QByteArray bytes = QByteArray::fromBase64(text);
    return Bytes(bytes.begin(), bytes.end());
}
