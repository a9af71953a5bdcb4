// Runs the orbuno-avi binary as a clip maker would: info on the shipped clip
// and on clips that cannot be played, usage errors, single frames, and a
// real pass with its events and its sound.
#include <elf.h>
#include <gtest/gtest.h>
#include <link.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "clip_encoder.h"
#include "platform/avi.h"
#include "platform/imaging/imaging.h"
#include "test_files.h"

namespace orbuno {
namespace {

namespace fs = std::filesystem;
using namespace platform;

using testing::ReadAll;

// Splits on newlines, so a trailing newline adds no empty line: "a\nb\n" gives {"a", "b"}, and
// empty text gives no lines. The checks use it to count lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct Outcome {
  // Stays -1 when popen fails or the tool does not exit normally, which matches no expected
  // status.
  int status = -1;
  std::string out, err;
};

// The shipped clip's sound, as the stream stores it.
std::vector<std::uint8_t> ClipSound(std::vector<std::uint8_t>& format) {
  // Reads the whole audio stream from its start, returning the format through the parameter. For
  // the shipped clip that is 13230 samples of 2 bytes, a 26460-byte buffer.
  auto file = DefaultAviServices().Open(ORBUNO_CLIP);
  auto audio = file->GetStream(kStreamTypeAudio);
  format = audio->ReadFormat();
  const AviStreamInfo info = audio->Info();
  std::vector<std::uint8_t> bytes(std::size_t(info.length) * info.sampleSize);
  std::int32_t read = 0, samples = 0;
  EXPECT_TRUE(audio->Read(info.start, info.length, bytes.data(), std::int32_t(bytes.size()), read, samples));
  // Trimmed to the bytes the read reports, so a short read leaves no zero tail.
  bytes.resize(std::size_t(read));
  return bytes;
}

class AviTool : public ::testing::Test {
 protected:
  // Named after the process id, so separate test processes do not share a folder; each test
  // creates it and the destructor removes it with everything inside.
  AviTool() : dir(fs::temp_directory_path() / ("orbuno-avi-tool-" + std::to_string(::getpid()))) {
    fs::create_directories(dir);
    const std::string shipped = ReadAll(ORBUNO_CLIP);
    std::string random(4096, '\0');
    // A fixed seed gives the same 4096 bytes on every run.
    std::mt19937 generator(11);
    for (char& c : random) c = char(generator());
    std::ofstream(dir / "random.avi", std::ios::binary) << random;
    std::string audioOnly = shipped;
    // Renames the first stream type of the shipped clip, so the copy keeps its sound but has no
    // video stream.
    audioOnly.replace(audioOnly.find("vids"), 4, "txts");
    std::ofstream(dir / "audio-only.avi", std::ios::binary) << audioOnly;
    // A copy the "frame over its own clip" case can try to overwrite without touching the shipped
    // file.
    fs::copy_file(ORBUNO_CLIP, dir / "clip.avi");
  }
  ~AviTool() override { fs::remove_all(dir); }

  // Runs the tool; in the arguments, {clip} is the shipped clip and {dir} the test's folder.
  Outcome Tool(std::vector<std::string> args) {
    // Each argument is wrapped in single quotes so the shell popen uses passes it to the tool as
    // one word.
    std::string command = std::string("'") + ORBUNO_AVI_EXE + "'";
    for (std::string& arg : args) {
      // Only the first occurrence of each placeholder is replaced; "{dir}/x.png" becomes the test
      // folder's path followed by "/x.png".
      for (const auto& [name, value] : {std::pair<std::string, std::string>{"{clip}", ORBUNO_CLIP},
                                        {"{dir}", dir.string()}})
        if (auto at = arg.find(name); at != std::string::npos) arg.replace(at, name.size(), value);
      command += " '" + arg + "'";
    }
    // popen only reads standard output, so standard error goes to a file that is read back after
    // pclose.
    command += " 2>'" + (dir / "stderr.txt").string() + "'";
    Outcome run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, got);
    const int status = pclose(pipe);
    // An exit code is taken only from a normal exit; a run killed by a signal yields -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = ReadAll(dir / "stderr.txt");
    return run;
  }

  fs::path dir;
};

// The events of a pass: `frame N` in order with times that never go back,
// then `stop position=P` no earlier than the last frame.
void ExpectPass(const Outcome& run, const std::vector<int>& frames, int stopPosition) {
  const std::vector<std::string> lines = Lines(run.out);
  // Two header lines, one per frame, then the stop line: 12 frames make 15 lines.
  ASSERT_EQ(lines.size(), frames.size() + 3) << run.out;
  EXPECT_EQ(lines[0], "open frames=12");
  EXPECT_EQ(lines[1], "start");
  long long last = 0;
  // regex_match must match the whole line; the stop position may be negative.
  const std::regex frame(R"(frame (\d+) t=(\d+))"), stop(R"(stop position=(-?\d+) t=(\d+))");
  std::smatch match;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    ASSERT_TRUE(std::regex_match(lines[2 + i], match, frame)) << lines[2 + i];
    EXPECT_EQ(std::stoi(match[1]), frames[i]) << lines[2 + i];
    // Times may repeat but never decrease; the first frame is compared with 0.
    EXPECT_GE(std::stoll(match[2]), last) << lines[2 + i];
    last = std::stoll(match[2]);
  }
  ASSERT_TRUE(std::regex_match(lines.back(), match, stop)) << lines.back();
  EXPECT_EQ(std::stoi(match[1]), stopPosition);
  EXPECT_GE(std::stoll(match[2]), last);
}

TEST_F(AviTool, EachCommandAnswersAsDocumented) {
  const std::string kUsage = "usage: orbuno-avi info FILE\n";
  const std::string shipped = ORBUNO_CLIP;
  struct Case {
    std::string name;
    std::vector<std::string> args;
    int status;
    std::function<void(const Outcome&)> check;
  };
  auto cannotPlay = [&](const std::string& file, const std::string& reason) {
    // The returned checker copies file and reason because it runs after cannotPlay returns. It
    // wants empty stdout and one stderr line starting with the prefix; an empty reason accepts any
    // reason.
    return [=, this](const Outcome& run) {
      EXPECT_EQ(run.out, "");
      const std::string path = (file == "{clip}" ? shipped : (dir / file).string());
      const std::string prefix = "orbuno-avi: " + path + ": cannot be played: ";
      EXPECT_EQ(run.err.rfind(prefix, 0), 0u) << run.err;
      // The error must hold more than the prefix and its newline, so some reason text follows.
      EXPECT_GT(run.err.size(), prefix.size() + 1) << "a reason";
      EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
      if (!reason.empty()) {
        EXPECT_EQ(run.err, prefix + reason + "\n");
      }
    };
  };
  // The pass runs to its end; then the tool tells why the sound is missing.
  auto soundNotWritten = [&](std::string path) {
    // Replaces the leading five-character placeholder with the test folder, as Tool does with the
    // argument.
    if (path.starts_with("{dir}")) path.replace(0, 5, dir.string());
    return [=](const Outcome& run) {
      // The pass itself completes, 12 frames and stop position 13, before the sound error is
      // reported with status 1.
      ExpectPass(run, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 13);
      EXPECT_EQ(run.err.rfind("orbuno-avi: the sound was not written: Cannot create file \"" + path + "\": ", 0), 0u)
          << run.err;
      EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
    };
  };
  auto usage = [&](const Outcome& run) {
    EXPECT_EQ(run.out, "");
    // Only the start of stderr is fixed; more text may follow the usage line.
    EXPECT_EQ(run.err.rfind(kUsage, 0), 0u) << run.err;
  };
  const std::vector<Case> cases = {
      {"info on the shipped clip", {"info", "{clip}"}, 0,
       [](const Outcome& run) {
         // The numbers agree: 13230 samples at 11025 a second last 1.2 s, the same as 12 frames of
         // 100 ms, and 1 channel of 16 bits makes the 2-byte block.
         EXPECT_EQ(run.out,
                   "frames=12\nwidth=400\nheight=400\nstart=0\nperiod_ms=100\naudio=1\naudio_format=1\n"
                   "audio_channels=1\naudio_rate=11025\naudio_bits=16\naudio_block=2\naudio_sample_size=2\n"
                   "audio_start=0\naudio_length=13230\n");
         EXPECT_EQ(run.err, "");
       }},
      {"info on random bytes", {"info", "{dir}/random.avi"}, 1, cannotPlay("random.avi", "")},
      {"info on a missing file", {"info", "{dir}/missing.avi"}, 1, cannotPlay("missing.avi", "")},
      {"info on a clip with sound only", {"info", "{dir}/audio-only.avi"}, 1,
       cannotPlay("audio-only.avi", "it has no video stream")},
      {"frame of a clip that cannot be played", {"frame", "{dir}/random.avi", "0", "{dir}/x.png"}, 1,
       cannotPlay("random.avi", "")},
      {"no command", {}, 2, usage},
      {"unknown command", {"show", "{clip}"}, 2, usage},
      {"info without a file", {"info"}, 2, usage},
      {"frame number not a number", {"frame", "{clip}", "first", "{dir}/x.png"}, 2, usage},
      {"frame number past 32 bits", {"frame", "{clip}", "4294967296", "{dir}/x.png"}, 2, usage},
      {"frame without an output", {"frame", "{clip}", "0"}, 2, usage},
      {"play option without its value", {"play", "{clip}", "--count"}, 2, usage},
      {"play option unknown", {"play", "{clip}", "--loud", "1"}, 2, usage},
      {"play count not a number", {"play", "{clip}", "--count", "many"}, 2, usage},
      {"frame past the end", {"frame", "{clip}", "12", "{dir}/past.png"}, 1,
       [this](const Outcome& run) {
         // The clip's frames are 0 to 11, so 12 is refused and no PNG is left behind.
         EXPECT_NE(run.err.find("no frame at position 12"), std::string::npos) << run.err;
         EXPECT_FALSE(fs::exists(dir / "past.png"));
       }},
      {"frame to a folder that is not there", {"frame", "{clip}", "0", "{dir}/none/x.png"}, 1,
       [](const Outcome& run) {
         EXPECT_EQ(run.out, "");
         EXPECT_NE(run.err.find("orbuno-avi: Cannot "), std::string::npos) << run.err;
         EXPECT_NE(run.err.find("none/x.png"), std::string::npos) << run.err;
       }},
      {"frame over its own clip", {"frame", "{dir}/clip.avi", "0", "{dir}/../" + dir.filename().string() + "/clip.avi"}, 1,
       [this, shipped](const Outcome& run) {
         // The output names the input through "../" and the folder's own name; the error quotes
         // the output as typed and the input's plain path, and the input keeps its bytes.
         EXPECT_EQ(run.err, "orbuno-avi: Cannot write file \"" + dir.string() + "/../" + dir.filename().string() +
                                "/clip.avi\": it is the input \"" + (dir / "clip.avi").string() + "\"\n");
         EXPECT_EQ(ReadAll(dir / "clip.avi"), ReadAll(shipped));
       }},
      {"frame to standard output", {"frame", "{clip}", "0", "-"}, 2,
       [&](const Outcome& run) {
         EXPECT_EQ(run.out, "");
         EXPECT_EQ(run.err.rfind(
                       "orbuno-avi: the frame is not written to standard output: name a file for OUT.png\n" + kUsage, 0),
                   0u)
             << run.err;
       }},
      {"frame as the reader gives it", {"frame", "{clip}", "11", "{dir}/last.png"}, 0,
       [this](const Outcome& run) {
         EXPECT_EQ(run.err, "");
         const std::string png = ReadAll(dir / "last.png");
         // The PNG must equal, pixel for pixel, frame 11 as the clip reader itself decodes it.
         const Bitmap written = DecodePng({reinterpret_cast<const std::uint8_t*>(png.data()), png.size()});
         auto reader = DefaultAviServices().Open(ORBUNO_CLIP)->GetStream(kStreamTypeVideo)->GetFrameOpen();
         const Bitmap frame = DecodeDib(reader->GetFrame(11));
         EXPECT_EQ(written.width, 400);
         EXPECT_EQ(written.height, 400);
         EXPECT_TRUE(written.rgba == frame.rgba) << "the PNG is the reader's frame 11";
       }},
      {"play a pass with its sound", {"play", "{clip}", "--sound-out", "{dir}/sound.wav"}, 0,
       [this](const Outcome& run) {
         ExpectPass(run, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 13);
         // A WAV of the clip's own format holding the clip's sound from its start.
         std::vector<std::uint8_t> format;
         const std::vector<std::uint8_t> sound = ClipSound(format);
         const std::string wav = ReadAll(dir / "sound.wav");
         // The smallest possible file: 20 header bytes up to the fmt chunk's data, the format, and
         // the 8-byte data chunk header.
         ASSERT_GE(wav.size(), 20 + format.size() + 8);
         EXPECT_EQ(wav.substr(0, 4), "RIFF");
         EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
         std::uint32_t formatSize = 0, dataSize = 0;
         std::memcpy(&formatSize, &wav[16], 4);
         ASSERT_EQ(formatSize, format.size());
         EXPECT_EQ(wav.substr(20, format.size()), std::string(format.begin(), format.end()));
         // Chunks are padded to even lengths, so an odd format, say 17 bytes, would put the data
         // chunk at 20 + 17 + 1 = 38.
         const std::size_t data = 20 + format.size() + (format.size() & 1);
         EXPECT_EQ(wav.substr(data, 4), "data");
         std::memcpy(&dataSize, &wav[data + 4], 4);
         // The data chunk's bytes plus its pad byte must end the file exactly.
         ASSERT_EQ(wav.size() - data - 8, dataSize + (dataSize & 1));
         EXPECT_GT(dataSize, 0u);
         // Samples are 2 bytes (audio_sample_size=2), so whole samples give an even count.
         EXPECT_EQ(dataSize % 2, 0u) << "whole samples";
         ASSERT_LE(dataSize, sound.size());
         // The written sound may be shorter than the clip's but must be its exact start.
         EXPECT_EQ(wav.substr(data + 8, dataSize), std::string(sound.begin(), sound.begin() + dataSize));
       }},
      {"play with its sound to a device", {"play", "{clip}", "--sound-out", "/dev/null"}, 1,
       soundNotWritten("/dev/null")},
      {"play with its sound to a folder", {"play", "{clip}", "--sound-out", "{dir}"}, 1, soundNotWritten("{dir}")},
      {"play with its sound into a missing folder", {"play", "{clip}", "--sound-out", "{dir}/missing/sound.wav"}, 1,
       soundNotWritten("{dir}/missing/sound.wav")},
      {"play a range twice", {"play", "{clip}", "--first", "3", "--last", "5", "--count", "2"}, 0,
       [](const Outcome& run) { ExpectPass(run, {3, 4, 5, 3, 4, 5}, 6); }},
  };
  // The cases run in order in one fixture; SCOPED_TRACE names the failing case, and the status is
  // checked before the case's own check.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome run = Tool(c.args);
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    c.check(run);
  }
}

// Stream headers as a hand-edited or hostile clip has them, over a clip
// FFmpeg wrote: numbers past 32 bits, pictures past the size limit and
// frame periods no timer keeps are refused with their reason by `info` and
// `play` alike; the periods at the limits pass, as `play` uses them.
TEST_F(AviTool, HeaderNumbersItCannotPlayAreRefusedWithTheirReason) {
  using Fields = std::vector<std::pair<std::string, std::uint32_t>>;
  struct Case {
    Fields fields;
    std::string reason;  // empty: it plays, with this period
    // For a playable header, the period_ms that info must print.
    long long period = 0;
  };
  // Kept with its trailing space, so each case appends "(scale S, rate R)".
  const std::string kPeriod = "frame period not between 1 ms and 10 s ";
  const std::vector<Case> cases = {
      {{{"length", 0x80000000u}}, "frame numbers out of range: start 0, 2147483648 frames"},
      {{{"start", 0x7FFFFFFFu}}, "frame numbers out of range: start 2147483647, 6 frames"},
      {{{"width", 32767}, {"height", 32767}}, "picture too large: 32767 \u00d7 32767, limit 4096 \u00d7 4096"},
      {{{"width", 4097}}, "picture too large: 4097 \u00d7 48, limit 4096 \u00d7 4096"},
      // The stream header alone past the limit, its format inside it.
      {{{"frame_width", 5000}}, "picture too large: 5000 \u00d7 48, limit 4096 \u00d7 4096"},
      {{{"frame_height", 5000}}, "picture too large: 64 \u00d7 5000, limit 4096 \u00d7 4096"},
      {{{"rate", 0}}, kPeriod + "(scale 1, rate 0)"},
      {{{"scale", 0}}, kPeriod + "(scale 0, rate 5)"},
      {{{"scale", 1}, {"rate", 3000}}, kPeriod + "(scale 1, rate 3000)"},
      {{{"scale", 4294968}, {"rate", 1}}, kPeriod + "(scale 4294968, rate 1)"},
      {{{"scale", 1}, {"rate", 1000}}, "", 1},
      {{{"scale", 3}, {"rate", 2000}}, "", 2},
      {{{"scale", 10}, {"rate", 1}}, "", 10000},
  };
  const std::string clip = (dir / "edited.avi").string();
  for (const Case& c : cases) {
    std::string name;
    for (const auto& [field, value] : c.fields) name += field + "=" + std::to_string(value) + " ";
    SCOPED_TRACE(name);
    testing::ClipRecipe recipe;
    // A fresh clip for each case, so patches from earlier cases never add up.
    testing::WriteClip(clip, recipe);
    testing::PatchVideoHeader(clip, c.fields);
    const Outcome info = Tool({"info", clip});
    if (c.reason.empty()) {
      EXPECT_EQ(info.status, 0) << info.err;
      EXPECT_NE(info.out.find("\nperiod_ms=" + std::to_string(c.period) + "\n"), std::string::npos) << info.out;
      // A playable header is checked through info only.
      continue;
    }
    EXPECT_EQ(info.status, 1);
    EXPECT_EQ(info.err, "orbuno-avi: " + clip + ": cannot be played: " + c.reason + "\n");
    const Outcome play = Tool({"play", clip});
    EXPECT_EQ(play.status, 1);
    // play must refuse with exactly the same message as info.
    EXPECT_EQ(play.err, info.err);
  }
}

// The clip reader is a module loaded on the first clip opened: a copy of the
// tool and the platform library beside a module that is missing, or cut
// short inside its code by an interrupted copy, refuses clips with the
// loader's reason instead of dying when the module is touched.
TEST_F(AviTool, AClipReaderThatCannotBeLoadedRefusesClipsWithItsReason) {
  const fs::path bin = fs::path(ORBUNO_AVI_EXE).parent_path(), tool = dir / "tool";
  fs::create_directories(tool);
  // Only the tool and the platform library are copied; the clip reader module is at first missing
  // from the copy's folder.
  for (const char* name : {"orbuno-avi", "liborbuno_platform.so"}) fs::copy_file(bin / name, tool / name);
  const fs::path module = tool / "liborbuno_clips.so";
  const std::string refused = "orbuno-avi: " + std::string(ORBUNO_CLIP) +
                              ": cannot be played: the file cannot be opened (the clip reader cannot be loaded: ";
  auto info = [&] {
    Outcome run;
    // The path is not quoted, and stdout is thrown away because only the status and stderr are
    // checked.
    const std::string command = (tool / "orbuno-avi").string() + " info '" + ORBUNO_CLIP + "' 2>'" +
                                (dir / "stderr.txt").string() + "' >/dev/null";
    const int status = std::system(command.c_str());
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = ReadAll(dir / "stderr.txt");
    return run;
  };

  Outcome run = info();
  EXPECT_EQ(run.status, 1);
  // The loader's own message for a missing file, wrapped in the tool's refusal.
  EXPECT_EQ(run.err, refused + module.string() + ": cannot open shared object file: No such file or directory)\n");

  const std::string whole = ReadAll(bin / "liborbuno_clips.so");
  // The module must be larger than the 12288-byte prefix written next, so the prefix really cuts
  // it.
  ASSERT_GT(whole.size(), 12288u);
  std::ofstream(module, std::ios::binary) << whole.substr(0, 12288);
  run = info();
  EXPECT_EQ(run.status, 1) << "refused, not killed";
  // Only the start is fixed, since the size the segments need depends on the built module.
  EXPECT_EQ(run.err.rfind(refused + module.string() + " is cut short: 12288 bytes, its loadable segments need ", 0),
            0u)
      << run.err;

  // Where its loadable segments end, read from its own program headers: the
  // section table after them is not needed to load it, and one byte less is.
  ElfW(Ehdr) header;
  // Reads the module's ELF header and then each program header at e_phoff.
  std::memcpy(&header, whole.data(), sizeof header);
  std::size_t loadable = 0;
  for (int i = 0; i < header.e_phnum; ++i) {
    ElfW(Phdr) segment;
    std::memcpy(&segment, whole.data() + header.e_phoff + i * sizeof segment, sizeof segment);
    // The end of the furthest loadable segment. For example, segments ending at 4096 and 23056
    // give 23056.
    if (segment.p_type == PT_LOAD) loadable = std::max<std::size_t>(loadable, segment.p_offset + segment.p_filesz);
  }
  // Data such as the section table follows the loadable segments, so the truncations below fall
  // inside the file.
  ASSERT_LT(loadable, whole.size());
  // std::ofstream truncates by default, so each write replaces the module; one byte short is
  // refused with both sizes.
  std::ofstream(module, std::ios::binary) << whole.substr(0, loadable - 1);
  run = info();
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(" is cut short: " + std::to_string(loadable - 1) + " bytes, its loadable segments need " +
                         std::to_string(loadable) + ")"),
            std::string::npos)
      << run.err;
  // Exactly the loadable bytes are enough to load and play.
  std::ofstream(module, std::ios::binary) << whole.substr(0, loadable);
  run = info();
  EXPECT_EQ(run.status, 0) << "all its loadable segments are there: " << run.err;

  std::ofstream(module, std::ios::binary) << whole;
  EXPECT_EQ(info().status, 0) << "the whole module beside the copy plays";
}

// On the real clock, the device hears every sample of a pass, run after run:
// 2048-byte buffers at 88200 bytes a second last no whole number of
// milliseconds, and the stop comes one period (20 ms) after the last frame.
TEST_F(AviTool, APassOnTheRealClockPlaysItsWholeSound) {
  testing::ClipRecipe recipe;
  // 50 frames at 50 a second make one second, with 44100 samples of 16-bit sound.
  recipe.frames = 50, recipe.framesPerSecond = 50;
  recipe.audioCodec = "pcm_s16le", recipe.sampleRate = 44100;
  const std::string clip = (dir / "sound.avi").string();
  testing::WriteClip(clip, recipe);
  auto audio = DefaultAviServices().Open(clip)->GetStream(kStreamTypeAudio);
  ASSERT_TRUE(audio);
  ASSERT_EQ(audio->Info().length, 44100);
  // 2 bytes per sample, 88200 bytes in all, the rate the comment above assumes.
  std::string sound(44100 * 2, '\0');
  std::int32_t bytes = 0, samples = 0;
  ASSERT_TRUE(audio->Read(0, 44100, sound.data(), std::int32_t(sound.size()), bytes, samples));
  ASSERT_EQ(samples, 44100);
  // Three runs, so a loss that only sometimes happens on the real clock still shows.
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    const Outcome play = Tool({"play", clip, "--sound-out", "{dir}/run.wav"});
    ASSERT_EQ(play.status, 0) << play.err;
    const std::string wav = ReadAll(dir / "run.wav");
    // The first "data" in the file is taken as the start of the data chunk.
    const std::size_t data = wav.find("data");
    ASSERT_NE(data, std::string::npos);
    // The data chunk must hold exactly the 88200 bytes, with nothing missing and nothing added.
    EXPECT_EQ(wav.size() - data - 8, sound.size());
    EXPECT_TRUE(wav.compare(data + 8, std::string::npos, sound) == 0) << "the clip's sound, whole";
  }
}

}  // namespace
}  // namespace orbuno
