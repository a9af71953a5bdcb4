// orbuno-host ui STEP...: runs a user's steps on the plug-in's windows.
#pragma once

#include <string>
#include <vector>

#include "host.h"

namespace orbuno::host {

// Runs the steps in order on a started plug-in; false (after telling why on
// stderr) at the first step that fails.
bool RunUiSteps(Host& host, const std::vector<std::string>& steps);

}  // namespace orbuno::host
