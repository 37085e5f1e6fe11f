#include "video/transport/ReceiveStatistics.h"

#include <initializer_list>
#include <utility>

namespace {

using Counters = std::initializer_list<std::pair<const char*, int32_t>>;

std::string group(const std::string& name, Counters counters)
{
    std::string text = '"' + name + "\": {";
    for (const auto& [key, value] : counters)
        text += '"' + std::string(key) + "\":" + std::to_string(value) + ',';
    text.back() = '}';
    return text;
}

} // namespace

std::string ReceiveStatistics::text() const
{
    const Counters packets{
        {"total", packet.total},           {"incomplete", packet.incomplete},
        {"noref", packet.noref},           {"discontinuous", packet.discontinuous},
        {"askRetrans", packet.askRetrans},
    };
    const Counters slices{
        {"inCacheExpected", slice.inCacheExpected},
        {"inCacheReceived", slice.inCacheReceived},
        {"inCacheDiscarded", slice.inCacheDiscarded},
        {"incomplete", slice.incomplete},
        {"askRetrans", slice.askRetrans},
        {"tooLate", slice.tooLate},
        {"duplicate", slice.duplicate},
        {"aimed", slice.aimed},
        {"aimedDuplication", slice.aimedDuplication},
        {"error", slice.error},
    };
    return '{' + group("packet", packets) + ',' + group("slice", slices) + '}';
}
