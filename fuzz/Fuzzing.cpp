#include "Fuzzing.h"

#include "core/FFmpegLog.h"

#include <QByteArray>
#include <QtGlobal>

#include <sanitizer/allocator_interface.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace {

std::atomic<uint64_t> logLinesWritten = 0;
// Signed, since what was allocated before the hooks were installed is released without having been counted.
std::atomic<int64_t> heapHeld = 0;

// The most heap held since each live meter was made, by its slot; a set bit marks a slot in use. Any thread
// allocates, so each allocation raises the peak of every live meter.
std::array<std::atomic<int64_t>, CostMeter::kMostAlive> mostHeapHeld{};
std::atomic<uint32_t> metersAlive = 0;
static_assert(CostMeter::kMostAlive <= 32, "one bit for each slot");

void raise(std::atomic<int64_t>& most, int64_t held)
{
    int64_t seen = most.load(std::memory_order_relaxed);
    while (held > seen && !most.compare_exchange_weak(seen, held, std::memory_order_relaxed)) {
    }
}

void countAllocation(const volatile void*, size_t size)
{
    const auto bytes = static_cast<int64_t>(size);
    const int64_t held = heapHeld.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    for (uint32_t alive = metersAlive.load(std::memory_order_acquire); alive != 0; alive &= alive - 1)
        raise(mostHeapHeld[std::countr_zero(alive)], held);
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

/// A meter's peak must survive the meters made after it, or nested bounds would measure nothing.
void checkThatMetersNest()
{
    constexpr size_t kProbeBytes = 1 << 20;
    const CostMeter outer;
    // Through a volatile pointer, so that the compiler keeps the allocation.
    uint8_t* volatile probe = new uint8_t[kProbeBytes];
    delete[] probe;
    const CostMeter inner;
    require(outer.peakHeapBytes() >= kProbeBytes && inner.peakHeapBytes() < kProbeBytes,
            "each meter keeps its own peak");
}

} // namespace

void startFuzzing(int argc, char** argv, std::vector<Bytes> (*makeSeeds)())
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) { ++logLinesWritten; });
    // FFmpeg keeps its own level, info, as the engine leaves it until its first recording: its lines about
    // what a peer sent count as the engine's.
    FFmpegLog::install();
    __sanitizer_install_malloc_and_free_hooks(countAllocation, countRelease);
    checkThatMetersNest();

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
    , m_slot(std::countr_one(metersAlive.load()))
{
    require(m_slot < kMostAlive, "few meters live at once");
    mostHeapHeld[m_slot] = m_heapBytes;
    metersAlive.fetch_or(1U << m_slot, std::memory_order_release);
    // What was allocated before the slot was in use.
    raise(mostHeapHeld[m_slot], heapHeld.load());
}

CostMeter::~CostMeter()
{
    metersAlive.fetch_and(~(1U << m_slot), std::memory_order_release);
}

double CostMeter::cpuSeconds() const
{
    return processCpuSeconds() - m_cpuSeconds;
}

size_t CostMeter::peakHeapBytes() const
{
    return static_cast<size_t>(mostHeapHeld[m_slot].load() - m_heapBytes);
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
