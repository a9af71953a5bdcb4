// AVI clips on Windows: the AVIFile services and their frame reader.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/avi.h"
#include "platform/text.h"
#include "platform/win32/objects_win32.h"
#include "platform/win32/win32.h"

#include <vfw.h>

namespace orbuno::platform {

namespace {

// AVIFileInit for as long as a file or stream is open.
struct Library {
  Library() { AVIFileInit(); }
  ~Library() { AVIFileExit(); }
};

// Owns one opened AVI file and a share of the Library. The destructor body releases the file
// before the library reference drops, so AVIFileExit never runs under an open file.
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
  // Codes with a known meaning get a short text; the storage and Win32 forms of a missing file or
  // path read alike.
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
  // Any other code becomes the system's text for it, or else the code in eight hex digits.
  char code[32];
  std::snprintf(code, sizeof code, "error 0x%08lX", static_cast<unsigned long>(result));
  const std::string text = win32::SystemErrorText(DWORD(result));
  // A text beginning "system error " is replaced by the hex code.
  return text.rfind("system error ", 0) == 0 ? code : text;
}

// The AVI services open files through the multimedia I/O, which passes the
// name on in the ANSI code page: a name outside it is given as its short
// (8.3) form where the volume keeps one.
std::u16string NameForAviServices(const std::u16string& path) {
  // A name that survives the round trip through the ANSI code page is passed on unchanged.
  if (FromAnsi(ToAnsi(path)) == path) return path;
  // The first call, with no buffer, asks for the length including the terminating null.
  const DWORD length = GetShortPathNameW(win32::Wide(path), nullptr, 0);
  if (length == 0) return path;
  std::u16string shortPath(length, u'\0');
  const DWORD written = GetShortPathNameW(win32::Wide(path), reinterpret_cast<wchar_t*>(shortPath.data()), length);
  // On failure, or when the name no longer fits, the long name is used as it is.
  if (written == 0 || written >= length) return path;
  shortPath.resize(written);
  return shortPath;
}

// One Library is shared by every open file. Once the last holder lets go, AVIFileExit runs, and
// the next Open calls AVIFileInit again.
std::shared_ptr<Library> UseLibrary() {
  static std::weak_ptr<Library> shared;
  std::shared_ptr<Library> library = shared.lock();
  if (!library) shared = library = std::make_shared<Library>();
  return library;
}

// The size a stream's format (a BITMAPINFOHEADER) declares for its pictures.
struct DeclaredPicture {
  LONG width = 0, height = 0;  // height negative for rows stored top-down
  WORD bits = 0;
  DWORD compression = 0;
  // Rows is the absolute height, so -240 gives 240. It is widened to 64 bits so that negating
  // LONG's minimum cannot overflow.
  std::int64_t Rows() const { return height < 0 ? -std::int64_t(height) : height; }
};

// A format shorter than a BITMAPINFOHEADER yields all zeros, which GetFrameOpen then refuses
// through its width test.
DeclaredPicture Declared(const std::vector<std::uint8_t>& format) {
  DeclaredPicture picture;
  if (format.size() < sizeof(BITMAPINFOHEADER)) return picture;
  BITMAPINFOHEADER header;
  std::memcpy(&header, format.data(), sizeof header);
  picture.width = header.biWidth;
  picture.height = header.biHeight;
  picture.bits = header.biBitCount;
  picture.compression = header.biCompression;
  return picture;
}

// A picture drawn at another size by GDI, smoothed (HALFTONE) as the other
// platforms' readers scale: a 24-bit bottom-up DIB, or empty where GDI fails.
std::vector<std::uint8_t> ScaleDib(const BITMAPINFOHEADER& header, const void* pixels, LONG rows, LONG width,
                                   LONG height) {
  // The output header has a positive height, so the result is bottom-up. biSizeImage tells how
  // many pixel bytes follow the header.
  BITMAPINFO out{};
  out.bmiHeader.biSize = sizeof out.bmiHeader;
  out.bmiHeader.biWidth = width;
  out.bmiHeader.biHeight = height;
  out.bmiHeader.biPlanes = 1;
  out.bmiHeader.biBitCount = 24;
  out.bmiHeader.biCompression = BI_RGB;
  // Rows are padded to four bytes: a width of 10 gives (240 + 31) / 32 * 4 = 32 bytes.
  const DWORD stride = (DWORD(width) * 24 + 31) / 32 * 4;
  out.bmiHeader.biSizeImage = stride * DWORD(height);
  std::vector<std::uint8_t> dib;
  HDC dc = win32::NewGdi(CreateCompatibleDC(nullptr));
  if (!dc) return dib;
  void* bits = nullptr;
  HBITMAP bitmap = win32::NewGdi(CreateDIBSection(dc, &out, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (bitmap && bits) {
    HGDIOBJ old = SelectObject(dc, bitmap);
    SetStretchBltMode(dc, HALFTONE);
    SetBrushOrgEx(dc, 0, 0, nullptr);
    // The source is header.biWidth by rows pixels. The header serves as the BITMAPINFO, so the
    // colour table in front of `pixels` must follow it in memory.
    const int drawn = StretchDIBits(dc, 0, 0, width, height, 0, 0, header.biWidth, rows, pixels,
                                    reinterpret_cast<const BITMAPINFO*>(&header), DIB_RGB_COLORS, SRCCOPY);
    // GdiFlush makes sure the drawing has landed in the section's bits before they are copied out.
    GdiFlush();
    SelectObject(dc, old);
    if (drawn > 0) {  // the rows drawn; 0 or GDI_ERROR on failure
      // The result is a packed DIB: the header, then the pixel rows, with no colour table at 24
      // bits.
      dib.resize(sizeof out.bmiHeader + out.bmiHeader.biSizeImage);
      std::memcpy(dib.data(), &out.bmiHeader, sizeof out.bmiHeader);
      std::memcpy(dib.data() + sizeof out.bmiHeader, bits, out.bmiHeader.biSizeImage);
    }
  }
  if (bitmap) win32::DeleteGdi(bitmap);
  win32::DeleteGdi(dc);
  return dib;
}

// Reads frames through the system's decompressor. The returned span lies either in the
// decompressor's buffer or in scaled_, and the next GetFrame reuses that buffer.
class Win32FrameReader final : public AviFrameReader {
 public:
  Win32FrameReader(PGETFRAME reader, std::shared_ptr<void> stream, DeclaredPicture declared)
      : reader_(reader), stream_(std::move(stream)), declared_(declared) {}
  // stream_ is destroyed only after this body, so the stream is still open when the frame reader
  // is closed.
  ~Win32FrameReader() override { AVIStreamGetFrameClose(reader_); }

  std::span<const std::uint8_t> GetFrame(std::int32_t position) override {
    const auto* header = static_cast<const BITMAPINFOHEADER*>(AVIStreamGetFrame(reader_, position));
    // A missing or unusable header, or a non-positive width, gives an empty span.
    if (!header || header->biSize < sizeof(BITMAPINFOHEADER) || header->biWidth <= 0) return {};
    const std::int64_t height = header->biHeight < 0 ? -std::int64_t(header->biHeight) : header->biHeight;
    DWORD colors = header->biClrUsed;
    // The palette length is biClrUsed, or else 2^bits at 8 bits or fewer (256 at 8). BI_BITFIELDS
    // with a plain header has three masks in its place.
    if (colors == 0 && header->biBitCount <= 8) colors = 1u << header->biBitCount;
    if (header->biCompression == BI_BITFIELDS && header->biSize == sizeof(BITMAPINFOHEADER)) colors = 3;
    const auto* start = reinterpret_cast<const std::uint8_t*>(header);
    // A picture of another size than the stream declares (which was bounded
    // when the reader was opened) is scaled to that size.
    if (header->biWidth != declared_.width || height != declared_.Rows())
      return Scaled(*header, start + header->biSize + colors * 4, LONG(height));
    // A biSizeImage of 0 is taken as stride times rows: 24 bits at width 10 and 240 rows gives 32
    // * 240 bytes.
    const DWORD stride = (DWORD(header->biWidth) * header->biBitCount + 31) / 32 * 4;
    const DWORD pixels = header->biSizeImage ? header->biSizeImage : stride * DWORD(height);
    // The span covers header, colour table and pixels, so it can be used as a packed DIB.
    return {start, header->biSize + colors * 4 + pixels};
  }

 private:
  // scaled_ holds the result so the span still points at live memory after return; a GDI failure
  // leaves it empty and the span empty.
  std::span<const std::uint8_t> Scaled(const BITMAPINFOHEADER& header, const void* pixels, LONG rows) {
    scaled_ = ScaleDib(header, pixels, rows, declared_.width, LONG(declared_.Rows()));
    return scaled_;
  }

  PGETFRAME reader_;
  // Shares the stream with the Win32Stream that made it, so the stream stays open whichever of the
  // two goes first.
  std::shared_ptr<void> stream_;
  DeclaredPicture declared_;
  std::vector<std::uint8_t> scaled_;
};

// Uncompressed pictures stored top-down (a negative height, as FFmpeg writes
// them), which the system's frame reader does not read: the samples are
// read directly and their rows turned upright.
class UprightFrameReader final : public AviFrameReader {
 public:
  // format is at least a BITMAPINFOHEADER long, because a shorter one declares width 0 and fails
  // Reads.
  UprightFrameReader(PAVISTREAM stream, std::shared_ptr<void> keep, std::vector<std::uint8_t> format)
      : stream_(stream), keep_(std::move(keep)), format_(std::move(format)) {}

  // Only uncompressed top-down pictures of 8, 16, 24 or 32 bits are taken; all others go to the
  // system reader.
  static bool Reads(const DeclaredPicture& picture) {
    return picture.compression == BI_RGB && picture.height < 0 && picture.width > 0 &&
           (picture.bits == 8 || picture.bits == 16 || picture.bits == 24 || picture.bits == 32);
  }

  std::span<const std::uint8_t> GetFrame(std::int32_t position) override {
    // Positions outside the stream give an empty span.
    if (position < AVIStreamStart(stream_) || position >= AVIStreamEnd(stream_)) return {};
    const DeclaredPicture picture = Declared(format_);
    // For example, 8 bits at width 10 gives (80 + 31) / 32 * 4 = 12 bytes per row.
    const std::size_t stride = (std::size_t(picture.width) * picture.bits + 31) / 32 * 4;
    const std::size_t height = std::size_t(picture.Rows()), size = stride * height;
    // A frame without data repeats the picture before it.
    LONG sample = position, bytes = 0;
    // A read with no buffer only asks for the sample's size in bytes.
    if (AVIStreamRead(stream_, sample, 1, nullptr, 0, &bytes, nullptr) != 0) return {};
    if (bytes == 0) {
      // A negative sample from the search, or a failed size query on it, gives an empty span.
      sample = AVIStreamFindSample(stream_, position, FIND_PREV | FIND_ANY);
      if (sample < 0 || AVIStreamRead(stream_, sample, 1, nullptr, 0, &bytes, nullptr) != 0) return {};
    }
    // A sample too small for the declared picture is refused before anything is copied.
    if (bytes < 0 || std::size_t(bytes) < size) return {};
    // When the same sample is asked for again, as through a run of empty frames, the cached dib_
    // is returned without reading.
    if (sample == shown_ && !dib_.empty()) return dib_;
    samples_.resize(std::size_t(bytes));
    LONG read = 0;
    if (AVIStreamRead(stream_, sample, 1, samples_.data(), bytes, &read, nullptr) != 0 || std::size_t(read) < size)
      return {};
    // The header and colours of the format, upright; then the rows, last first.
    const std::size_t colors = picture.bits <= 8 ? std::size_t(1) << picture.bits : 0;
    // The colour table is copied only as far as the format holds it; missing entries stay zero
    // from assign.
    const std::size_t table = std::min(colors * 4, format_.size() - sizeof(BITMAPINFOHEADER));
    dib_.assign(sizeof(BITMAPINFOHEADER) + colors * 4 + size, 0);
    BITMAPINFOHEADER header;
    std::memcpy(&header, format_.data(), sizeof header);
    header.biSize = sizeof header;
    // The copy gets a positive height, making it bottom-up like the DIBs the other reader returns.
    header.biHeight = LONG(height);
    header.biSizeImage = DWORD(size);
    header.biClrUsed = DWORD(colors);
    std::memcpy(dib_.data(), &header, sizeof header);
    std::memcpy(dib_.data() + sizeof header, format_.data() + sizeof header, table);
    std::uint8_t* rows = dib_.data() + sizeof header + colors * 4;
    // The top source row lands in the last stored row: with 240 rows, row 0 goes to row 239.
    for (std::size_t y = 0; y < height; ++y)
      std::memcpy(rows + (height - 1 - y) * stride, samples_.data() + y * stride, stride);
    shown_ = sample;
    return dib_;
  }

 private:
  PAVISTREAM stream_;
  std::shared_ptr<void> keep_;
  std::vector<std::uint8_t> format_;
  std::vector<std::uint8_t> samples_, dib_;
  // The sample whose picture is in dib_; -1 before any frame is read.
  LONG shown_ = -1;
};

// Wraps one AVI stream. stream_ releases it with AVIStreamRelease when the last of this object and
// its frame readers lets go, and file_ keeps the file open while this object lives.
class Win32Stream final : public AviStream {
 public:
  Win32Stream(PAVISTREAM stream, std::shared_ptr<FileHandle> file)
      : file_(std::move(file)), stream_(stream, [](void* s) { AVIStreamRelease(static_cast<PAVISTREAM>(s)); }) {
    // The stream's info is read once here and kept in info_.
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
    // The first call only asks for the size and the second fills the buffer; a failure or an empty
    // format gives an empty vector.
    if (AVIStreamReadFormat(Stream(), AVIStreamStart(Stream()), nullptr, &size) != 0 || size <= 0) return {};
    std::vector<std::uint8_t> format(std::size_t(size), 0);
    if (AVIStreamReadFormat(Stream(), AVIStreamStart(Stream()), format.data(), &size) != 0) return {};
    return format;
  }

  bool Read(std::int32_t start, std::int32_t samples, void* buffer, std::int32_t size, std::int32_t& bytes,
            std::int32_t& samplesRead) override {
    LONG b = 0, s = 0;
    // done is true only when AVIStreamRead returns 0; the counts are handed back whatever the
    // outcome.
    const bool done = AVIStreamRead(Stream(), start, samples, buffer, size, &b, &s) == 0;
    bytes = b;
    samplesRead = s;
    return done;
  }

  // Non-video streams, and pictures with a side of zero or above kAviMaxFrameSide, get no reader.
  // This bound is what the readers rely on when they size buffers from the declared picture.
  std::unique_ptr<AviFrameReader> GetFrameOpen() override {
    if (info_.type != kStreamTypeVideo) return nullptr;
    std::vector<std::uint8_t> format = ReadFormat();
    const DeclaredPicture declared = Declared(format);
    if (declared.width <= 0 || declared.width > kAviMaxFrameSide || declared.Rows() <= 0 ||
        declared.Rows() > kAviMaxFrameSide)
      return nullptr;
    // Top-down uncompressed pictures bypass the system reader.
    if (UprightFrameReader::Reads(declared))
      return std::make_unique<UprightFrameReader>(Stream(), stream_, std::move(format));
    // A null format asks the system for its default output format.
    PGETFRAME reader = AVIStreamGetFrameOpen(Stream(), nullptr);
    if (!reader) return nullptr;
    return std::make_unique<Win32FrameReader>(reader, stream_, declared);
  }

  std::int32_t SampleToTime(std::int32_t sample) const override { return AVIStreamSampleToTime(Stream(), sample); }
  std::int32_t TimeToSample(std::int32_t milliseconds) const override {
    return AVIStreamTimeToSample(Stream(), milliseconds);
  }

 private:
  PAVISTREAM Stream() const { return static_cast<PAVISTREAM>(stream_.get()); }

  // Declared before stream_, so on destruction the stream reference is dropped before the file
  // reference.
  std::shared_ptr<FileHandle> file_;
  std::shared_ptr<void> stream_;
  AviStreamInfo info_;
};

class Win32File final : public AviFile {
 public:
  explicit Win32File(std::shared_ptr<FileHandle> file) : file_(std::move(file)) {}
  // Only the first stream of the given type is opened; a failure gives null.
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
  // When why is given, it receives the reason for a failed open.
  std::unique_ptr<AviFile> Open(const std::string& path, std::string* why) override {
    auto file = std::make_shared<FileHandle>();
    file->library = UseLibrary();
    // The path comes in as UTF-8 and goes to the services as UTF-16, in short form where the ANSI
    // code page cannot hold it.
    const std::u16string name = NameForAviServices(FromUtf8(path));
    // Opened read-only, and no one else may write the file while it is open.
    const HRESULT result = AVIFileOpenW(&file->file, win32::Wide(name), OF_READ | OF_SHARE_DENY_WRITE, nullptr);
    if (result != 0 || !file->file) {
      // Cleared so that FileHandle's destructor releases nothing that was never opened.
      file->file = nullptr;
      if (why) *why = OpenErrorText(result);
      return nullptr;
    }
    return std::make_unique<Win32File>(std::move(file));
  }
};

}  // namespace

// One services object for the process, created on first use.
AviServices& DefaultAviServices() {
  static Win32Services services;
  return services;
}

}  // namespace orbuno::platform
