// The clip module's entry: the FFmpeg reader's services. Everything else in
// the module stays local to it (clip_module.map), so its DefaultAviServices
// does not take the place of the platform library's.
#include "platform/posix/clip_module.h"

extern "C" orbuno::platform::AviServices* orbuno_clip_services() { return &orbuno::platform::DefaultAviServices(); }
