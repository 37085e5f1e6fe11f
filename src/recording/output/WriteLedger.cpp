/*
 * Turns the results of writes into progress reports and at most one lasting failure. Video
 * failures are counted in a row and for each output apart, while audio failures add up without
 * being reset. Bytes of both kinds gather until enough audio packets have passed, so sound sets
 * the pace of the regular reports.
 */
#include "recording/output/WriteLedger.h"

#include <QDebug>

#include <utility>

namespace {

constexpr int kAudioPacketsPerReport = 430; ///< About 10 s with one output.
constexpr int kMaxVideoFailuresInARow = 31;
constexpr int kMaxAudioFailures = 100;

int outputCount(const WriteResults& results)
{
    return int{results.file.has_value()} + int{results.push.has_value()};
}

// With a file result of 0 and a push result of -5 this gives 0; with neither it gives 0 too, which
// counts as success.
int decidingResult(const WriteResults& results)
{
    return results.file.value_or(results.push.value_or(0));
}

} // namespace

WriteLedger::WriteLedger(Report report)
    : m_report(std::move(report))
{
}

void WriteLedger::addVideo(int bytes, const WriteResults& results)
{
    m_bytesSinceReport += bytes * outputCount(results);
    addVideoResult(m_fileVideoFailuresInARow, results.file, bytes);
    addVideoResult(m_pushVideoFailuresInARow, results.push, bytes);
}

void WriteLedger::addVideoResult(int& failuresInARow, std::optional<int> result, int bytes)
{
    if (!result)
        return;
    if (*result >= 0) {
        failuresInARow = 0;
        return;
    }
    qWarning("V: fail to write_frame");
    // The 32nd failure in a row is the first to pass the limit. Testing `m_failure` keeps the
    // first failure and stops a report for each one after it.
    if (++failuresInARow > kMaxVideoFailuresInARow && !m_failure) {
        m_report(*result, bytes);
        m_failure = ZavErrorVideoWrite;
    }
}

void WriteLedger::addAudio(int bytes, const WriteResults& results)
{
    m_bytesSinceReport += bytes * outputCount(results);
    // With both outputs this grows by 2 a packet, so a report comes after 215 packets instead of
    // 430.
    m_audioPacketsSinceReport += outputCount(results);

    const int result = decidingResult(results);
    if (m_audioPacketsSinceReport >= kAudioPacketsPerReport) {
        m_audioPacketsSinceReport = 0;
        m_report(results.push.value_or(result), std::exchange(m_bytesSinceReport, 0));
    }
    if (result < 0) {
        qWarning().nospace() << "A: fail to write_frame, ret is " << result;
        addAudioFailure();
    }
}

void WriteLedger::addAudioFailure()
{
    if (++m_audioFailures > kMaxAudioFailures && !m_failure) {
        qWarning("fail to write audio frame, restarted");
        m_failure = ZavErrorAudioWrite;
    }
}
