// AVI clips on Windows: the AVIFile services and their frame reader.

#include <cstdio>
#include <memory>
#include <string>

#include "platform/avi.h"
#include "platform/win32/win32.h"

#include <vfw.h>

namespace orbuno::platform {

namespace {

// AVIFileInit for as long as a file or stream is open.
struct Library {
  Library() { AVIFileInit(); }
  ~Library() { AVIFileExit(); }
};

struct FileHandle {
  std::shared_ptr<Library> library;
  PAVIFILE file = nullptr;
  ~FileHandle() {
    if (file) AVIFileRelease(file);
  }
};

// Why a clip did not open: the AVI services answer with their own codes,
// which the system's message table does not know.
std::string OpenErrorText(HRESULT result) {
  switch (result) {
    case STG_E_FILENOTFOUND:
    case STG_E_PATHNOTFOUND:
    case HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND):
    case HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND):
      return "no such file";
    case AVIERR_BADFORMAT:
      return "not an AVI file";
    case AVIERR_FILEREAD:
      return "not readable as an AVI file";
    case AVIERR_FILEOPEN:
      return "missing, or no access";
    case AVIERR_MEMORY:
      return "out of memory";
    case AVIERR_UNSUPPORTED:
      return "unsupported";
    default:
      break;
  }
  char code[32];
  std::snprintf(code, sizeof code, "error 0x%08lX", static_cast<unsigned long>(result));
  const std::string text = win32::SystemErrorText(DWORD(result));
  return text.rfind("system error ", 0) == 0 ? code : text;
}

std::shared_ptr<Library> UseLibrary() {
  static std::weak_ptr<Library> shared;
  std::shared_ptr<Library> library = shared.lock();
  if (!library) shared = library = std::make_shared<Library>();
  return library;
}

class Win32FrameReader final : public AviFrameReader {
 public:
  Win32FrameReader(PGETFRAME reader, std::shared_ptr<void> stream) : reader_(reader), stream_(std::move(stream)) {}
  ~Win32FrameReader() override { AVIStreamGetFrameClose(reader_); }

  std::span<const std::uint8_t> GetFrame(std::int32_t position) override {
    const auto* header = static_cast<const BITMAPINFOHEADER*>(AVIStreamGetFrame(reader_, position));
    if (!header || header->biSize < sizeof(BITMAPINFOHEADER) || header->biWidth <= 0) return {};
    DWORD colors = header->biClrUsed;
    if (colors == 0 && header->biBitCount <= 8) colors = 1u << header->biBitCount;
    if (header->biCompression == BI_BITFIELDS && header->biSize == sizeof(BITMAPINFOHEADER)) colors = 3;
    const LONG height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    const DWORD stride = (DWORD(header->biWidth) * header->biBitCount + 31) / 32 * 4;
    const DWORD pixels = header->biSizeImage ? header->biSizeImage : stride * DWORD(height);
    return {reinterpret_cast<const std::uint8_t*>(header), header->biSize + colors * 4 + pixels};
  }

 private:
  PGETFRAME reader_;
  std::shared_ptr<void> stream_;
};

class Win32Stream final : public AviStream {
 public:
  Win32Stream(PAVISTREAM stream, std::shared_ptr<FileHandle> file)
      : file_(std::move(file)), stream_(stream, [](void* s) { AVIStreamRelease(static_cast<PAVISTREAM>(s)); }) {
    AVISTREAMINFOW info{};
    AVIStreamInfoW(stream, &info, sizeof info);
    info_.type = info.fccType;
    info_.handler = info.fccHandler;
    info_.scale = info.dwScale;
    info_.rate = info.dwRate;
    info_.start = LONG(info.dwStart);
    info_.length = LONG(info.dwLength);
    info_.sampleSize = LONG(info.dwSampleSize);
    info_.frame = {int(info.rcFrame.left), int(info.rcFrame.top), int(info.rcFrame.right), int(info.rcFrame.bottom)};
  }

  AviStreamInfo Info() const override { return info_; }

  std::vector<std::uint8_t> ReadFormat() const override {
    LONG size = 0;
    if (AVIStreamReadFormat(Stream(), AVIStreamStart(Stream()), nullptr, &size) != 0 || size <= 0) return {};
    std::vector<std::uint8_t> format(std::size_t(size), 0);
    if (AVIStreamReadFormat(Stream(), AVIStreamStart(Stream()), format.data(), &size) != 0) return {};
    return format;
  }

  bool Read(std::int32_t start, std::int32_t samples, void* buffer, std::int32_t size, std::int32_t& bytes,
            std::int32_t& samplesRead) override {
    LONG b = 0, s = 0;
    const bool done = AVIStreamRead(Stream(), start, samples, buffer, size, &b, &s) == 0;
    bytes = b;
    samplesRead = s;
    return done;
  }

  std::unique_ptr<AviFrameReader> GetFrameOpen() override {
    PGETFRAME reader = AVIStreamGetFrameOpen(Stream(), nullptr);
    if (!reader) return nullptr;
    return std::make_unique<Win32FrameReader>(reader, stream_);
  }

  std::int32_t SampleToTime(std::int32_t sample) const override { return AVIStreamSampleToTime(Stream(), sample); }
  std::int32_t TimeToSample(std::int32_t milliseconds) const override {
    return AVIStreamTimeToSample(Stream(), milliseconds);
  }

 private:
  PAVISTREAM Stream() const { return static_cast<PAVISTREAM>(stream_.get()); }

  std::shared_ptr<FileHandle> file_;
  std::shared_ptr<void> stream_;
  AviStreamInfo info_;
};

class Win32File final : public AviFile {
 public:
  explicit Win32File(std::shared_ptr<FileHandle> file) : file_(std::move(file)) {}
  std::unique_ptr<AviStream> GetStream(std::uint32_t type) override {
    PAVISTREAM stream = nullptr;
    if (AVIFileGetStream(file_->file, &stream, type, 0) != 0 || !stream) return nullptr;
    return std::make_unique<Win32Stream>(stream, file_);
  }

 private:
  std::shared_ptr<FileHandle> file_;
};

class Win32Services final : public AviServices {
 public:
  std::unique_ptr<AviFile> Open(const std::string& ansiPath, std::string* why) override {
    auto file = std::make_shared<FileHandle>();
    file->library = UseLibrary();
    const HRESULT result = AVIFileOpenA(&file->file, ansiPath.c_str(), OF_READ | OF_SHARE_DENY_WRITE, nullptr);
    if (result != 0 || !file->file) {
      file->file = nullptr;
      if (why) *why = OpenErrorText(result);
      return nullptr;
    }
    return std::make_unique<Win32File>(std::move(file));
  }
};

}  // namespace

AviServices& DefaultAviServices() {
  static Win32Services services;
  return services;
}

}  // namespace orbuno::platform
