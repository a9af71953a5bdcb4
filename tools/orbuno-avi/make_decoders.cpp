#include "make_decoders.h"

namespace orbuno::avitool {
namespace {

// make_decoders.txt, one name a line, as the build writes it out.
constexpr const char* kDecoders[] = {
#include "make_decoders.inc"
};

}  // namespace

const AVCodec* ListedDecoder(AVCodecID codec) {
  for (const char* name : kDecoders)
    if (const AVCodec* decoder = avcodec_find_decoder_by_name(name); decoder && decoder->id == codec) return decoder;
  return nullptr;
}

}  // namespace orbuno::avitool
