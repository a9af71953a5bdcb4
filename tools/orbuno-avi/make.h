// orbuno-avi make: a ball clip from any video, animated picture or still.
#pragma once

#include <string>
#include <vector>

namespace orbuno::avitool {

// Runs `orbuno-avi make` with the arguments after "make"; returns the exit
// status (0 made, 1 failed, 2 usage error).
int MakeCommand(const std::vector<std::string>& args);

}  // namespace orbuno::avitool
