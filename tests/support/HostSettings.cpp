/*
 * Keeps host settings in a locked map from which the GetConfig callback answers.
 */
#include "support/HostSettings.h"

#include "ZavMediaProtocol.h"

#include <map>
#include <mutex>

namespace {

std::mutex mutex;
auto& settings = *new std::map<std::string, std::string>; // Engine threads may ask until the very end.

} // namespace

void setHostSetting(const std::string& key, const std::string& value)
{
    const std::lock_guard lock(mutex);
    settings[key] = value;
    ZavMediaProtocol::setGetConfigCallback([](std::string asked) {
        const std::lock_guard lock(mutex);
        // A key that was never set gets an empty entry and so an empty answer.
        return settings[asked];
    });
}
