// Picture groups: their description and their image files.
#include <cstdio>
#include <span>
#include <system_error>

#include "platform/imaging/imaging.h"
#include "RtfTokens.h"
#include "rtf2html/RtfClasses.h"

namespace orbuno::rtf2html {

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace imaging = orbuno::platform;
using platform::NewFile;

// Quality handed to EncodeJpeg for each bitmap or rendered metafile re-encoded here; PNG and JPEG
// pictures are written untouched.
constexpr int JpegQuality = 60;

// Appends the low `bytes` bytes of `value`, least significant first: PutWord(out, 0x1234, 2)
// appends 0x34 then 0x12, and any higher bytes are dropped.
void PutWord(Bytes& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The 22-byte placeable header a Windows metafile file starts with.
Bytes PlaceableHeader(const TRtfPictureInfo& info) {
  // The frame is the goal size where the RTF gave one, else picw/pich, and is cut to 16 bits
  // below, so a width of 70000 is written as 4464.
  const std::int32_t right = info.GoalWidth != 0 ? info.GoalWidth : info.Width;
  const std::int32_t bottom = info.GoalHeight != 0 ? info.GoalHeight : info.Height;
  Bytes header;
  PutWord(header, 0x9AC6CDD7, 4);
  PutWord(header, 0, 2);  // metafile handle
  PutWord(header, 0, 2);  // left
  PutWord(header, 0, 2);  // top
  PutWord(header, static_cast<std::uint32_t>(right) & 0xFFFF, 2);
  PutWord(header, static_cast<std::uint32_t>(bottom) & 0xFFFF, 2);
  PutWord(header, 1440, 2);  // units per inch
  PutWord(header, 0, 4);     // reserved
  // The checksum is the XOR of the ten 16-bit little-endian words written so far (20 bytes, so the
  // pairs never run past the end), which brings the header to 22 bytes.
  std::uint16_t checksum = 0;
  for (std::size_t i = 0; i < header.size(); i += 2) checksum ^= static_cast<std::uint16_t>(header[i] | header[i + 1] << 8);
  PutWord(header, checksum, 2);
  return header;
}

// The picture's bytes: hexadecimal digits decoded, or "bin" data as it is.
void AppendData(Bytes& out, const TPictureData& data) {
  // Binary data is copied as it stands; hexadecimal text is decoded two digits per byte, and the
  // reserve covers half the digit count plus one.
  if (data.Binary) {
    out.insert(out.end(), data.Bytes.begin(), data.Bytes.end());
    return;
  }
  const std::string_view hex = data.Bytes;
  out.reserve(out.size() + hex.size() / 2 + 1);
  for (std::size_t i = 0; i < hex.size(); i += 2) out.push_back(HexToByte(hex.substr(i, 2)));
}

// An enhanced metafile starts with its header record, signed " EMF".
bool IsEnhancedMetafile(std::span<const std::uint8_t> data) {
  // Needs at least 44 bytes: the first four must read as the little-endian record type 1, and
  // bytes 40 to 43 hold the signature.
  return data.size() >= 44 && data[0] == 1 && data[1] == 0 && data[2] == 0 && data[3] == 0 && data[40] == ' ' &&
         data[41] == 'E' && data[42] == 'M' && data[43] == 'F';
}

// A file to write; a null `extension` stands for a skipped picture, and `bytes` is then not used.
struct ImageFile {
  const char* extension;
  Bytes bytes;
};

ImageFile AsJpeg(const imaging::Bitmap& bitmap) { return {".jpg", imaging::EncodeJpeg(bitmap, JpegQuality)}; }

// What a picture comes to: the file to write, or nothing, with a note on
// why it was not converted.
struct Outcome {
  ImageFile image;
  std::string warning;
};

// Metafiles are rendered where the platform can, within the pixels left
// to the document; elsewhere, and past that, they are kept as they are, a
// Windows metafile with its placeable header.
Outcome MetafileImage(const TRtfPictureInfo& info, const TPictureData& picture, std::int64_t& pixelsLeft) {
  // A Windows metafile gets the placeable header before both rendering and writing, so the
  // renderer and the fallback file see the same bytes; an enhanced one is used bare.
  Bytes data;
  AppendData(data, picture);
  const bool enhanced = IsEnhancedMetafile(data);
  const auto format = enhanced ? imaging::MetafileFormat::Emf : imaging::MetafileFormat::Wmf;
  if (!enhanced) {
    Bytes placeable = PlaceableHeader(info);
    placeable.insert(placeable.end(), data.begin(), data.end());
    data = std::move(placeable);
  }
  std::string warning;
  if (imaging::CanRenderMetafile(format)) {
    try {
      const imaging::Bitmap bitmap = imaging::RenderMetafile(format, data, pixelsLeft);
      // The budget shrinks by the pixels actually drawn, so later pictures of the same document
      // get only what remains.
      pixelsLeft -= static_cast<std::int64_t>(bitmap.width) * bitmap.height;
      return {AsJpeg(bitmap), {}};
    } catch (const imaging::PictureTooLarge& error) {
      warning = std::string(error.what()) + ", past what one document may draw: written as it stands";
    }
  }
  // Reached when the platform cannot render this format (no warning) or the picture passed the
  // budget (with a warning); the metafile bytes are then written as .emf or .wmf.
  return {{enhanced ? ".emf" : ".wmf", std::move(data)}, std::move(warning)};
}

Outcome PictureImage(const TRtfPictureInfo& info, const TPictureData& picture, std::int64_t& pixelsLeft) {
  if (info.Kind == TRtfPictureKind::pkMetafile) return MetafileImage(info, picture, pixelsLeft);
  Bytes data;
  AppendData(data, picture);
  switch (info.Kind) {
    case TRtfPictureKind::pkPng: return {{".png", std::move(data)}, {}};
    case TRtfPictureKind::pkJpeg: return {{".jpg", std::move(data)}, {}};
    // A device-independent bitmap is decoded within the remaining budget, charged like a rendered
    // metafile and re-encoded as JPEG; past the budget it yields no file, only a warning.
    case TRtfPictureKind::pkBitmap:
      try {
        const imaging::Bitmap bitmap = imaging::DecodeDib(data, pixelsLeft);
        pixelsLeft -= static_cast<std::int64_t>(bitmap.width) * bitmap.height;
        return {AsJpeg(bitmap), {}};
      } catch (const imaging::PictureTooLarge& error) {
        return {{nullptr, {}}, std::string(error.what()) + ", past what one document may decode: skipped"};
      }
    default: return {{".unknown", std::move(data)}, {}};
  }
}

}  // namespace

// Each check stands alone, so when a word repeats the last one wins, and a later kind word
// replaces an earlier one.
void NotePictureWord(TRtfPictureInfo& info, std::string_view name, std::string_view parameter) {
  if (name == "picscalex") info.ScaleX = StrToInt(parameter);
  if (name == "picscaley") info.ScaleY = StrToInt(parameter);
  if (name == "picw") info.Width = StrToInt(parameter);
  if (name == "pich") info.Height = StrToInt(parameter);
  if (name == "picwgoal") info.GoalWidth = StrToInt(parameter);
  if (name == "pichgoal") info.GoalHeight = StrToInt(parameter);
  if (name == "wmetafile" || name == "emfblip") info.Kind = TRtfPictureKind::pkMetafile;
  if (name == "pngblip") info.Kind = TRtfPictureKind::pkPng;
  if (name == "jpegblip") info.Kind = TRtfPictureKind::pkJpeg;
  if (name == "dibitmap" || name == "wbitmap") info.Kind = TRtfPictureKind::pkBitmap;
}

std::string WritePicture(const TRtfPictureInfo& info, const TPictureData& data, platform::NewFiles& files,
                         const std::string& baseName, const std::string& number, std::int64_t& pixelsLeft,
                         std::string* warning) {
  Outcome outcome;
  // A runtime_error while decoding or rendering skips only this picture; errors while writing,
  // below, become EConvertError and end the conversion instead.
  try {
    outcome = PictureImage(info, data, pixelsLeft);
  } catch (const std::runtime_error& error) {
    // one picture that cannot be decoded costs that picture, not the document
    outcome = {{nullptr, {}}, std::string(error.what()) + ": skipped"};
  }
  if (warning != nullptr && !outcome.warning.empty()) *warning = "Picture " + number + ": " + outcome.warning;
  // A skipped picture returns an empty path, which is how callers tell it from a written one.
  if (outcome.image.extension == nullptr) return {};
  // For example baseName "img/rtfimg", number "3" and a PNG give "img/rtfimg3.png"; the file is
  // only added to `files`, and committing is left to the caller.
  const std::string path = baseName + number + outcome.image.extension;
  try {
    NewFile& file = files.Add(path);
    file.Write({reinterpret_cast<const char*>(outcome.image.bytes.data()), outcome.image.bytes.size()});
    file.Close();
  } catch (const std::runtime_error& error) {
    throw EConvertError(error.what());
  }
  return path;
}

TRtfPictureInfo TRtfGroup::GetPictureInfo() const {
  TRtfPictureInfo info;
  for (const auto& element : Elements) {
    if (auto* word = element->AsWord()) NotePictureWord(info, word->Name, word->Parameter);
  }
  return info;
}

std::string TRtfGroup::SavePicture(const std::string& baseName, const std::string& number) const {
  std::int64_t pixels = imaging::MaxPixels;
  TPictureData data;
  for (const auto& element : Elements) {
    // The last non-empty bin word wins; without one, the group's text is taken as hexadecimal
    // digits.
    if (auto* word = element->AsWord(); word != nullptr && word->Name == "bin" && !word->Data.empty()) {
      data = {word->Data, true};
    }
  }
  std::string hex;  // copied only when the picture is held as hexadecimal digits
  if (!data.Binary) {
    hex = LastText();
    data.Bytes = hex;
  }
  std::string warning;
  platform::NewFiles files;
  std::string written = WritePicture(GetPictureInfo(), data, files, baseName, number, pixels, &warning);
  // A skipped picture is an error here and carries its warning; the file is committed only once a
  // path came back.
  if (written.empty()) throw EConvertError(warning);  // this one picture is all that was asked
  try {
    files.Commit();
  } catch (const std::runtime_error& error) {
    throw EConvertError(error.what());
  }
  return written;
}

}  // namespace orbuno::rtf2html
