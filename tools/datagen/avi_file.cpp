// Writes the clip as a RIFF AVI file: header list (main header, one stream
// list each for video and audio), the interleaved data and the index.
#include <cstring>
#include <string>

#include "clip.h"

namespace orbuno::datagen {
namespace {

// Builds the file in memory, little-endian; chunk sizes are written as zero placeholders and
// patched by End once the contents are known.
class Writer {
public:
    std::vector<std::uint8_t> bytes;

    void U8(std::uint8_t v) { bytes.push_back(v); }
    // Low byte first, then high byte; U32 repeats this with two halves.
    void U16(std::uint16_t v) { U8(static_cast<std::uint8_t>(v)), U8(static_cast<std::uint8_t>(v >> 8)); }
    void U32(std::uint32_t v) { U16(static_cast<std::uint16_t>(v)), U16(static_cast<std::uint16_t>(v >> 16)); }
    void Id(const char (&id)[5]) { bytes.insert(bytes.end(), id, id + 4); }
    void Bytes(const std::uint8_t* data, std::size_t size) { bytes.insert(bytes.end(), data, data + size); }

    // Starts a chunk (or a list with its type) and returns where its size goes.
    std::size_t Begin(const char (&id)[5]) {
        Id(id);
        U32(0);
        // The offset of the size placeholder, which End needs.
        return bytes.size() - 4;
    }
    std::size_t BeginList(const char (&id)[5], const char (&type)[5]) {
        const std::size_t at = Begin(id);
        Id(type);
        return at;
    }
    // The size counts only the bytes after the size field; an odd size gets one uncounted zero
    // byte so the next chunk starts on an even offset, e.g. a 3-byte payload is stored with size 3
    // and one pad byte.
    void End(std::size_t sizeAt) {
        const std::uint32_t size = static_cast<std::uint32_t>(bytes.size() - sizeAt - 4);
        for (int i = 0; i < 4; ++i) bytes[sizeAt + i] = static_cast<std::uint8_t>(size >> (8 * i));
        if (size & 1) U8(0);
    }
};

constexpr std::uint32_t kFrameBytes = kClipSize * kClipSize;  // 8 bits a pixel, rows already 4-byte aligned
constexpr std::uint32_t kHasIndex = 0x10, kIsInterleaved = 0x100, kKeyFrame = 0x10;

// The fields of the stream header in file order; the closing four 16-bit values are the frame
// rectangle, the whole clip for video and all zero for audio.
void StreamHeader(Writer& w, const char (&type)[5], std::uint32_t handler, std::uint32_t scale, std::uint32_t rate,
                  std::uint32_t length, std::uint32_t bufferSize, std::uint32_t sampleSize, bool frame) {
    const std::size_t at = w.Begin("strh");
    w.Id(type);
    w.U32(handler);
    w.U32(0);  // flags
    w.U16(0);  // priority
    w.U16(0);  // language
    w.U32(0);  // initial frames
    w.U32(scale);
    w.U32(rate);
    w.U32(0);  // start
    w.U32(length);
    w.U32(bufferSize);
    w.U32(0xFFFFFFFF);  // quality: the default
    w.U32(sampleSize);
    w.U16(0), w.U16(0);
    w.U16(frame ? kClipSize : 0), w.U16(frame ? kClipSize : 0);
    w.End(at);
}

}  // namespace

std::vector<std::uint8_t> EncodeAvi(const Clip& clip) {
    const std::uint32_t frames = static_cast<std::uint32_t>(clip.frames.size());
    const std::uint32_t samples = static_cast<std::uint32_t>(clip.sound.size());
    // The audio of frame k: samples [k * samples / frames, (k + 1) * samples / frames).
    auto audioStart = [&](std::uint32_t k) { return static_cast<std::uint32_t>(std::uint64_t(k) * samples / frames); };
    // The largest share of any frame plus one sample, at 2 bytes each: for 10 samples over 3
    // frames, (3 + 1) * 2 = 8 bytes.
    const std::uint32_t maxAudio = (samples / frames + 1) * 2;

    Writer w;
    const std::size_t riff = w.BeginList("RIFF", "AVI ");
    const std::size_t hdrl = w.BeginList("LIST", "hdrl");
    {
        const std::size_t avih = w.Begin("avih");
        w.U32(1000000 / kClipFramesPerSecond);  // microseconds a frame
        // The most bytes a second: one frame plus the largest audio share, times the frame rate.
        w.U32((kFrameBytes + maxAudio) * kClipFramesPerSecond);
        w.U32(0);  // padding granularity
        w.U32(kHasIndex | kIsInterleaved);
        w.U32(frames);
        w.U32(0);  // initial frames
        w.U32(2);  // streams
        w.U32(kFrameBytes + maxAudio);
        w.U32(kClipSize);
        w.U32(kClipSize);
        for (int i = 0; i < 4; ++i) w.U32(0);
        w.End(avih);
    }
    {
        const std::size_t strl = w.BeginList("LIST", "strl");
        // Scale 1 and rate kClipFramesPerSecond make one video tick one frame.
        StreamHeader(w, "vids", 0, 1, kClipFramesPerSecond, frames, kFrameBytes, 0, true);
        const std::size_t strf = w.Begin("strf");
        // A 40-byte bitmap header; the positive height means rows are stored bottom-up, which is
        // why the frame loop writes them in reverse order.
        w.U32(40);
        w.U32(kClipSize);
        w.U32(kClipSize);  // rows bottom-up
        w.U16(1);
        w.U16(8);
        w.U32(0);  // uncompressed
        w.U32(kFrameBytes);
        w.U32(0), w.U32(0);
        w.U32(256), w.U32(0);  // colours used, important
        // The palette follows the header inside the same format chunk.
        w.Bytes(clip.palette.data(), clip.palette.size());
        w.End(strf);
        w.End(strl);
    }
    {
        const std::size_t strl = w.BeginList("LIST", "strl");
        // Scale 1 with the sample rate makes one audio tick one sample of 2 bytes.
        StreamHeader(w, "auds", 0, 1, kClipSampleRate, samples, maxAudio, 2, false);
        const std::size_t strf = w.Begin("strf");
        w.U16(1);  // PCM
        w.U16(1);  // mono
        w.U32(kClipSampleRate);
        // Bytes a second for mono 16-bit sound: the rate times 2.
        w.U32(kClipSampleRate * 2);
        w.U16(2);   // block
        w.U16(16);  // bits
        w.U16(0);   // no extra bytes
        w.End(strf);
        w.End(strl);
    }
    w.End(hdrl);

    struct Entry {
        const char* id;
        std::uint32_t offset, size;
    };
    std::vector<Entry> index;
    const std::size_t movi = w.BeginList("LIST", "movi");
    // movi is where the list's size sits, so the list type starts 4 bytes later; each offset is
    // taken before Begin, so it points at the chunk's id.
    const std::size_t moviStart = movi + 4;  // offsets count from the list's type
    for (std::uint32_t k = 0; k < frames; ++k) {
        const std::uint32_t first = audioStart(k), end = audioStart(k + 1);
        // A frame whose audio share is empty gets no audio chunk and no index entry for one.
        if (end > first) {
            // The indexed size is the data alone, (end - first) * 2 bytes, without the 8-byte
            // chunk header.
            index.push_back({"01wb", static_cast<std::uint32_t>(w.bytes.size() - moviStart), (end - first) * 2});
            const std::size_t chunk = w.Begin("01wb");
            for (std::uint32_t s = first; s < end; ++s) w.U16(static_cast<std::uint16_t>(clip.sound[s]));
            w.End(chunk);
        }
        // Each frame's video chunk follows its audio chunk, which gives the interleaving the main
        // header declares.
        index.push_back({"00db", static_cast<std::uint32_t>(w.bytes.size() - moviStart), kFrameBytes});
        const std::size_t chunk = w.Begin("00db");
        // Bottom-up rows.
        for (int y = kClipSize - 1; y >= 0; --y) w.Bytes(&clip.frames[k][static_cast<std::size_t>(y) * kClipSize], kClipSize);
        w.End(chunk);
    }
    w.End(movi);
    const std::size_t idx1 = w.Begin("idx1");
    for (const Entry& entry : index) {
        w.bytes.insert(w.bytes.end(), entry.id, entry.id + 4);
        // Every entry is flagged as a key frame.
        w.U32(kKeyFrame);
        w.U32(entry.offset);
        w.U32(entry.size);
    }
    w.End(idx1);
    // RIFF is closed last, so its size covers the header list, the data and the index.
    w.End(riff);
    return w.bytes;
}

}  // namespace orbuno::datagen
