#pragma once

#include <string>

/// Makes the host's GetConfig callback answer `value` for `key` from now on.
void setHostSetting(const std::string& key, const std::string& value);
