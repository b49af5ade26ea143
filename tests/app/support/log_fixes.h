#pragma once

// The fixes of a receiver log as a recorder keeps them when the log is served and the port
// then lost: what the sentence layer hands over, less the fixes that are not valid or not
// plausible after the previous kept one.

#include <string>
#include <vector>

#include "gps/geo/point.h"

namespace app_test {

std::vector<gps::Point> recorded_fixes(const std::string& log_path);

} // namespace app_test
