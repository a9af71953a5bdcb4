// The clip reader over FFmpeg lives in a module of its own,
// liborbuno_clips.so beside the platform library, which the platform opens
// the first time a clip is opened: a process that never plays a clip does
// not load FFmpeg and the codec libraries it brings. Internal to the POSIX
// backend.
#pragma once

#include "platform/avi.h"

// The one symbol the module exports: its clip services, which live as long
// as the process (the module is never closed).
#define ORBUNO_CLIP_MODULE_ENTRY "orbuno_clip_services"

extern "C" orbuno::platform::AviServices* orbuno_clip_services();
