#pragma once

#include <cstdint>
#include <span>
#include <vector>

using Bytes = std::vector<uint8_t>;

/// For `LLVMFuzzerInitialize`: counts the log's lines in place of writing them, lets FFmpeg log as the engine
/// has it log before its first recording, and writes seeds into the corpus directory, if the command line
/// names one.
void startFuzzing(int argc, char** argv, std::vector<Bytes> (*makeSeeds)());

/// Reports a finding that no sanitizer would see.
void require(bool condition, const char* expectation);

/// What the process paid while it lived: the processor time of all its threads, the most heap it held at
/// once beyond what it held when it was made, and the log lines written. A peer chooses every byte of a
/// fuzzer's input, so the properties bound each of these in proportion to the input's size.
///
/// Meters may overlap and nest, and each keeps a peak of its own. They are made and read on one thread.
class CostMeter {
public:
    /// At most this many live at once.
    static constexpr int kMostAlive = 16;

    CostMeter();
    ~CostMeter();
    CostMeter(const CostMeter&) = delete;
    CostMeter& operator=(const CostMeter&) = delete;

    double cpuSeconds() const;
    size_t peakHeapBytes() const;
    /// What it holds now beyond that; negative after it released more.
    int64_t heldHeapBytes() const;
    uint64_t logLines() const;

private:
    const double m_cpuSeconds;
    const int64_t m_heapBytes;
    const uint64_t m_logLines;
    const int m_slot; ///< Where the allocation hooks keep this meter's peak.
};

/// Reads a fuzzer's input from the front. Past its end, all is zero or empty.
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size);

    bool atEnd() const { return m_rest.empty(); }
    uint8_t byte();

    /// A length in two bytes, then that many bytes: what `appendBlock` writes.
    std::span<const uint8_t> block();

private:
    std::span<const uint8_t> m_rest;
};

void appendBlock(Bytes& input, std::span<const uint8_t> block);

/// An input as base64 writes it, which is how a finding is kept as a seed.
Bytes fromBase64(const char* text);
