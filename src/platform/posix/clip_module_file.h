// A cheap look at the clip module's file before it is loaded: a copy that
// was cut short (an interrupted copy or unpacking) maps pages past the end
// of the file, and the first touch of one kills the process with SIGBUS;
// a pipe in its place would hold the loader forever, waiting for a writer.
// Internal to the POSIX backend.
#pragma once

#include <string>

namespace orbuno::platform {

// Why the shared object at `path` cannot be loaded whole: something other
// than a regular file stands there (a pipe, a device, a folder), or its
// loadable segments reach past the end of the file. Empty when neither
// holds, and for nothing there or anything that is no ELF file of this
// machine's class (the loader tells why it refuses those).
std::string SharedObjectUnfit(const std::string& path);

}  // namespace orbuno::platform
