// The decoders the maker reads its input with (make_decoders.txt): the same
// on every system, whatever else the system's FFmpeg has.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace orbuno::avitool {

// The first listed decoder of `codec` that this FFmpeg has; null when none.
const AVCodec* ListedDecoder(AVCodecID codec);

}  // namespace orbuno::avitool
