/*
 * Turns a host's textual answer into a switch, and fills in the constant arguments of a statistics
 * upload.
 */
#include "core/MediaProtocolCallbacks.h"

#include <QByteArray>

namespace MediaProtocolCallbacks {

bool getConfigBool(const std::string& key)
{
    const QByteArray answer = QByteArray::fromStdString(getConfig(key)).toLower();
    // An empty answer, or another word such as "yes", means off.
    return answer == "true" || answer == "1";
}

void reportStatistics(bool flag, const char* topic, const char* subtopic, const std::string& text)
{
    uploadStatisticsData(flag, topic, subtopic, "", 1, 0, 0, text.c_str(), text.size());
}

} // namespace MediaProtocolCallbacks
