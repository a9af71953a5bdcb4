// What `orbuno-avi make` asks of the system it runs on, for its help.
#pragma once

namespace orbuno::avitool {

#ifdef _WIN32
// The FFmpeg inside the program imports calls of Windows Vista (its threads'
// condition variables) and Windows 7 (dav1d's look at the thread's processor
// group), so the program as a whole starts on Windows 7 or later.
inline constexpr const char* kMakeSystemNote =
    "\n"
    "orbuno-avi.exe needs Windows 7 or later (the FFmpeg inside it does); the clips\n"
    "it makes play on every Windows the plug-in runs on.\n";
#else
inline constexpr const char* kMakeSystemNote = "";
#endif

}  // namespace orbuno::avitool
