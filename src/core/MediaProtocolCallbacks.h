#pragma once

#include "ZavMediaProtocol.h"
#include "core/OutsideWait.h"

#include <atomic>
#include <string>
#include <utility>

template <typename Function, auto... unsetAnswer>
class HostCallback;

/// One of the host's functions, with the answer that stands in for it while the host has set none.
/// May be set and called from any thread.
template <typename Result, typename... Args, auto... unsetAnswer>
class HostCallback<Result (*)(Args...), unsetAnswer...> {
public:
    void set(Result (*function)(Args...)) { m_function = function; }

    Result operator()(Args... args) const
    {
        const auto function = m_function.load();
        const OutsideWait inTheHost;
        return function ? function(std::forward<Args>(args)...) : Result{unsetAnswer...};
    }

private:
    std::atomic<Result (*)(Args...)> m_function = nullptr;
};

/// The engine's only way to call its host.
namespace MediaProtocolCallbacks {

using Send = HostCallback<ZavMediaProtocol::SendCallback, -1>;
using Retrans = HostCallback<ZavMediaProtocol::RetransCallback, true>;

inline constinit HostCallback<ZavMediaProtocol::GetConfigCallback> getConfig;
inline constinit HostCallback<ZavMediaProtocol::GetDelayCallback, -1> getDelay;
inline constinit HostCallback<ZavMediaProtocol::IsTransByUDPCallback, true> isTransByUDP;
inline constinit HostCallback<ZavMediaProtocol::UploadStatisticsDataCallback, true> uploadStatisticsData;
inline constinit Send sendWebcamVideo;
inline constinit Send sendScreenVideo;
inline constinit Send sendWebcamAudio;
inline constinit Send sendScreenAudio;
inline constinit Retrans retransWebcamVideo;
inline constinit Retrans retransScreenVideo;
inline constinit Retrans retransWebcamAudio;
inline constinit Retrans retransScreenAudio;

/// A switch: on when the host answers "1", or "true" in any mix of cases.
bool getConfigBool(const std::string& key);

/// Uploads a statistics text with the constant arguments that every report carries.
void reportStatistics(bool flag, const char* topic, const char* subtopic, const std::string& text);

} // namespace MediaProtocolCallbacks
