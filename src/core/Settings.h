#pragma once

#include <optional>
#include <string>

/// Integer settings. Each read asks the host afresh. An answer is read in base 10, up to its first other
/// character; one that is no number or does not fit an `int` is logged and counts as no answer.
namespace Settings {

std::optional<int> integer(const std::string& key);

/// Logs "can not get NAME value, default is N" when there is no answer.
int integerOrDefault(const std::string& key, int defaultValue);

} // namespace Settings
