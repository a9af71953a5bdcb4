// Pictures: files, links, numbering, decoding and encoding.
#include <gtest/gtest.h>

#include <png.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "platform/imaging/imaging.h"
#include "rtf2html/RtfToHtml.h"

namespace orbuno::rtf2html {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Each byte becomes two lower-case hex digits, high half first, so 0xD8 gives "d8".
std::string Hex(const Bytes& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (const std::uint8_t byte : bytes) hex += {digits[byte >> 4], digits[byte & 15]};
  return hex;
}

// The file is read as raw bytes. A missing file gives an empty vector.
Bytes ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Writes value as `bytes` little-endian bytes, so Put(out, 0x0300, 2) appends 00 03.
void Put(Bytes& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A 2x2 24-bit DIB: red, green / blue, white (rows stored bottom-up).
Bytes Dib() {
  Bytes dib;
  // Header size 40, then width and height 2. A positive height means the rows are stored
  // bottom-up.
  for (std::uint32_t field : {40u, 2u, 2u}) Put(dib, field, 4);
  Put(dib, 1, 2);
  Put(dib, 24, 2);
  // The six zero fields start at byte 16 with compression, which is why other tests set byte 16 to
  // make an RLE header.
  for (int i = 0; i < 6; ++i) Put(dib, 0, 4);
  // Each row has 2 pixels of 3 bytes, which is 6 bytes, padded to 8. Two rows make 16 bytes.
  for (std::uint8_t byte : {0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0, 0, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0, 0}) {
    dib.push_back(byte);
  }
  return dib;
}

// A Windows metafile without its placeable header that fills a rectangle.
Bytes Wmf() {
  Bytes wmf;
  const std::vector<std::vector<std::uint16_t>> records = {
      {0x020B, 0, 0},          // SetWindowOrg
      {0x020C, 100, 100},      // SetWindowExt
      {0x041B, 90, 90, 10, 10},  // Rectangle
      {0x0000}};               // end of file
  // The header is 9 words. Each record adds a 2-word size plus its own words, the function word
  // included. Sizes 5, 5, 7 and 3 give 29 words in total, and the largest record is 7.
  std::uint32_t words = 9, largest = 0;
  for (const auto& record : records) {
    words += 2 + static_cast<std::uint32_t>(record.size());
    largest = std::max<std::uint32_t>(largest, 2 + static_cast<std::uint32_t>(record.size()));
  }
  // These are the type, the header size in words and the version.
  for (std::uint32_t field : {1u, 9u, 0x0300u}) Put(wmf, field, 2);
  Put(wmf, words, 4);
  Put(wmf, 0, 2);
  Put(wmf, largest, 4);
  Put(wmf, 0, 2);
  for (const auto& record : records) {
    // Each record opens with its own length in words as 4 bytes.
    Put(wmf, 2 + static_cast<std::uint32_t>(record.size()), 4);
    for (std::uint16_t word : record) Put(wmf, word, 2);
  }
  return wmf;
}

// Declared here, because the Pictures tests use it before its definition at the end of the file.
Bytes EncodePng(int width, int height, const Bytes& rgba);

class Pictures : public testing::Test {
 protected:
  void SetUp() override {
    // Each test gets its own folder, named from the random seed and the test name, so runs and
    // tests do not share files.
    base_ = fs::temp_directory_path() / ("rtf2html-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                         "-" + testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clearing the folder first removes anything left over by an earlier run that stopped early.
    fs::remove_all(base_);
    fs::create_directories(base_);
  }
  void TearDown() override { fs::remove_all(base_); }

  std::string Convert(const std::string& pictures, const std::string& folder = "") {
    // The base folder is where pictures are written. folder is the image folder, named relative to
    // the base.
    return ConvertRtfToHtml("{\\rtf1 " + pictures + "}", base_.string(), folder);
  }

  // The numbers of the image links in `html`, with their file names.
  static std::vector<std::string> Links(const std::string& html) {
    // This captures each src attribute. With no image folder, that is the bare file name.
    static const std::regex link("<img src=\"([^\"]*)\" />");
    std::vector<std::string> links;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), link); it != std::sregex_iterator(); ++it) {
      links.push_back((*it)[1]);
    }
    return links;
  }

  static int Number(const std::string& link) {
    // The picture number follows "rtfimg", and stoi stops at the ".".
    return std::stoi(link.substr(link.find("rtfimg") + 6));
  }

  fs::path base_;
};

TEST_F(Pictures, RawPngLinkedUnderItsOwnName) {
  // The hex digits are written out as the file's bytes, with nothing added.
  const std::vector<std::string> links = Links(Convert("{\\pict\\pngblip\\picw10 89504E47}"));
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0], "rtfimg" + std::to_string(Number(links[0])) + ".png");
  EXPECT_EQ(ReadFile(base_ / links[0]), (Bytes{0x89, 0x50, 0x4E, 0x47}));
}

TEST_F(Pictures, NumbersRiseAcrossConversions) {
  const auto first = Links(Convert("{\\pict\\jpegblip ffd8}x{\\pict\\pngblip 00}"));
  const auto second = Links(Convert("{\\pict\\jpegblip ffd8}"));
  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(second.size(), 1u);
  // Pictures in one conversion are numbered one after another.
  EXPECT_EQ(Number(first[1]), Number(first[0]) + 1);
  // The count carries across conversions: the next conversion's first picture is the earlier first
  // plus 2.
  EXPECT_EQ(Number(second[0]), Number(first[0]) + 2);
  for (const auto& link : {first[0], first[1], second[0]}) EXPECT_TRUE(fs::exists(base_ / link)) << link;
}

TEST_F(Pictures, ImageFolderIsCreatedAndLinked) {
  // The image folder does not exist beforehand, so the conversion must create it.
  const auto links = Links(Convert("{\\pict\\jpegblip\\picw1 ffd8ff}", "images"));
  ASSERT_EQ(links.size(), 1u);
  const std::string name = "rtfimg" + std::to_string(Number(links[0])) + ".jpg";
  // The link joins the folder and the name with PathDelimiter.
  EXPECT_EQ(links[0], std::string("images") + PathDelimiter + name);
  EXPECT_EQ(ReadFile(base_ / "images" / name), (Bytes{0xFF, 0xD8, 0xFF}));
}

TEST_F(Pictures, PictureInsideCellAndFormattingGroup) {
  // The picture sits in a bold group inside a cell.
  const std::string html = Convert("\\trowd\\cellx1440 {\\b{\\pict\\pngblip 00}}\\cell\\row");
  // The img must come directly after the cell's opening tag.
  EXPECT_NE(html.find("<td width=\"80\"><img src=\"rtfimg"), std::string::npos) << html;
}

TEST_F(Pictures, DibBecomesJpeg) {
  // The DIB's hex data is re-encoded, not written raw.
  const auto links = Links(Convert("{\\pict\\dibitmap0\\picw2\\pich2 " + Hex(Dib()) + "}"));
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(fs::path(links[0]).extension(), ".jpg");
  const Bytes jpeg = ReadFile(base_ / links[0]);
  ASSERT_GE(jpeg.size(), 4u);
  // A JPEG opens with the bytes FF D8 and ends with FF D9, so checking both ends shows the file
  // was written whole.
  EXPECT_EQ(jpeg[0], 0xFF);
  EXPECT_EQ(jpeg[1], 0xD8);
  EXPECT_EQ(jpeg[jpeg.size() - 2], 0xFF);
  EXPECT_EQ(jpeg[jpeg.size() - 1], 0xD9);
}

TEST_F(Pictures, MetafilesRenderedOrKeptRaw) {
  // Whether a WMF can be rendered depends on the platform, so the expected extension follows from
  // this.
  const bool renders = platform::CanRenderMetafile(platform::MetafileFormat::Wmf);
  const auto links = Links(Convert("{\\pict\\wmetafile8\\picw100\\pich100\\picwgoal1440\\pichgoal1440 " + Hex(Wmf()) + "}"));
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(fs::path(links[0]).extension(), renders ? ".jpg" : ".wmf");
  const Bytes file = ReadFile(base_ / links[0]);
  if (!renders) {
    ASSERT_GE(file.size(), 22u);
    // When written raw, the file gains a 22-byte placeable header in front of the metafile. Its
    // first byte is 0xD7.
    EXPECT_EQ(file[0], 0xD7);  // placeable header first
  }
}

TEST_F(Pictures, UnknownKindWrittenRaw) {
  // A kind the converter does not decode is written raw under ".unknown".
  const auto links = Links(Convert("{\\pict\\macpict 0102}"));
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(fs::path(links[0]).extension(), ".unknown");
  EXPECT_EQ(ReadFile(base_ / links[0]), (Bytes{1, 2}));
}

// A picture that cannot be decoded is skipped with a warning; the text
// around it and the pictures beside it stay.
TEST_F(Pictures, BadDataSkipsThePictureAndKeepsTheDocument) {
  Bytes rle = Dib();
  // Byte 16 is the compression field, and 1 there asks for RLE.
  rle[16] = 1;
  for (const std::string& picture :
       {std::string("{\\pict\\dibitmap0 0102030405}"), std::string("{\\pict\\pngblip 0g}"),
        "{\\pict\\dibitmap0 " + Hex(Dib()).substr(0, 100) + "}", "{\\pict\\dibitmap0 " + Hex(rle) + "}"}) {
    TConvertReport report;
    std::string html;
    ConvertRtfToHtml("{\\rtf1 before" + picture + "{\\pict\\pngblip 00}after}", base_.string(), "",
                     [&](std::string_view piece) { html += piece; }, {}, report);
    EXPECT_NE(html.find("before<img src="), std::string::npos) << picture << html;
    EXPECT_NE(html.find(" />after"), std::string::npos) << picture << html;
    EXPECT_EQ(Links(html).size(), 1u) << picture;
    // Only the bad picture warns. The PNG beside it is written and linked.
    ASSERT_EQ(report.Warnings.size(), 1u) << picture;
    EXPECT_TRUE(std::regex_match(report.Warnings[0], std::regex("Picture [0-9]+: .+: skipped"))) << report.Warnings[0];
    ASSERT_EQ(report.Pictures.size(), 1u);
    // Removing the one reported file must leave the folder empty, so the skipped picture wrote
    // nothing.
    fs::remove(report.Pictures[0]);
  }
  EXPECT_TRUE(fs::is_empty(base_));
}

TEST_F(Pictures, FailedConversionRemovesItsEarlierPictures) {
  // The bad \cf comes after two pictures have been written, and the error must take both away.
  EXPECT_THROW(Convert("{\\pict\\pngblip 00}{\\pict\\jpegblip ffd8}x\\cf y"), EConvertError);
  EXPECT_TRUE(fs::is_empty(base_));
}

// "\\bin" data is the picture's bytes as they stand, whatever they hold;
// outside a picture it shows nothing.
TEST_F(Pictures, BinaryDataIsThePicture) {
  const Bytes png = EncodePng(1, 1, Bytes{1, 2, 3, 4});
  const Bytes dib = Dib();
  const std::string raw(png.begin(), png.end());
  // "\bin" N, then one space, then N raw bytes. Those bytes may hold braces and backslashes
  // without ending the group.
  const std::string html = Convert("a{\\pict\\pngblip\\bin" + std::to_string(raw.size()) + " " + raw + "}b" +
                                   "{\\pict\\dibitmap0\\bin" + std::to_string(dib.size()) + " " +
                                   std::string(dib.begin(), dib.end()) + "}c{\\*\\data\\bin3 {}\\}d\\bin2 \\}e");
  const auto links = Links(html);
  ASSERT_EQ(links.size(), 2u) << html;
  EXPECT_EQ(ReadFile(base_ / links[0]), png);
  EXPECT_EQ(platform::DecodePng(ReadFile(base_ / links[0])).rgba, (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(fs::path(links[1]).extension(), ".jpg");
  EXPECT_NE(html.find(" />c"), std::string::npos) << html;
  EXPECT_NE(html.find("de</div>"), std::string::npos) << html;
}

TEST_F(Pictures, PixelsAreCappedPerDocument) {
  // each 2x2 bitmap and 96x96 metafile counts; past the cap bitmaps are
  // skipped and metafiles kept as they are
  const std::string dib = "{\\pict\\dibitmap0\\picw2\\pich2 " + Hex(Dib()) + "}";
  const std::string wmf = "{\\pict\\wmetafile8\\picwgoal1440\\pichgoal1440 " + Hex(Wmf()) + "}";
  TConvertOptions options;
  // The cap is 9220. The DIB adds 4, which is 4, and the first metafile adds 9216, which reaches
  // 9220. After that the second metafile is kept raw with a warning and the last DIB is skipped.
  options.MaxPicturePixels = 96 * 96 + 4;
  TConvertReport report;
  std::string html;
  ConvertRtfToHtml("{\\rtf1 " + dib + wmf + wmf + dib + "}", base_.string(), "",
                   [&](std::string_view piece) { html += piece; }, options, report);
  std::vector<std::string> extensions;
  for (const std::string& link : Links(html)) extensions.push_back(fs::path(link).extension().string());
  // Without rendering, both metafiles are raw. The last DIB is still skipped, so raw metafiles
  // still count toward the cap.
  if (platform::CanRenderMetafile(platform::MetafileFormat::Wmf)) {
    EXPECT_EQ(extensions, (std::vector<std::string>{".jpg", ".jpg", ".wmf"}));
    ASSERT_EQ(report.Warnings.size(), 2u);
    EXPECT_NE(report.Warnings[0].find("written as it stands"), std::string::npos) << report.Warnings[0];
  } else {
    EXPECT_EQ(extensions, (std::vector<std::string>{".jpg", ".wmf", ".wmf"}));
    ASSERT_EQ(report.Warnings.size(), 1u);
  }
  EXPECT_NE(report.Warnings.back().find("skipped"), std::string::npos) << report.Warnings.back();
  // report.Pictures holds only the files written, three in both branches.
  EXPECT_EQ(report.Pictures.size(), 3u);
}

TEST_F(Pictures, ImageFolderOutsideTheBaseIsRefusedBeforeAnythingIsWritten) {
  // As the tool refuses them: a caller of the library is held to the base folder too.
  const std::string name = base_.filename().string() + "-outside";
  const fs::path outside = base_.parent_path() / name;
  fs::remove_all(outside);
  // The refused folders are a parent step, a path that climbs out with either separator, an
  // absolute path, a root-relative path and a drive path.
  for (const std::string& folder : {std::string(".."), "../" + name, "a/../../" + name, "a\\..\\..\\" + name,
                                    outside.string(), "\\" + name, "C:\\" + name}) {
    EXPECT_THROW(Convert("{\\pict\\pngblip 00}", folder), EConvertError) << folder;
  }
  // Nothing is written before the refusal, not even the picture.
  EXPECT_TRUE(fs::is_empty(base_));
  EXPECT_FALSE(fs::exists(outside));
  fs::remove_all(outside);
}

TEST_F(Pictures, UnwritableFolderRaises) {
  // A plain file takes the image folder's name, so the folder cannot be created.
  std::ofstream(base_ / "file") << "x";
  EXPECT_THROW(Convert("{\\pict\\pngblip 00}", "file"), EConvertError);
}

// ---- the imaging layer ----

Bytes EncodePng(int width, int height, const Bytes& rgba) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // The first call, with a null buffer, only reports the size needed. The second fills a buffer of
  // that size.
  EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr));
  Bytes png(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, png.data(), &size, 0, rgba.data(), 0, nullptr));
  // The buffer is trimmed to the size reported by the second call.
  png.resize(size);
  return png;
}

TEST(Imaging, DecodePngGivesTopDownRgba) {
  const Bytes pixels = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 9, 9, 9, 255};
  const platform::Bitmap bitmap = platform::DecodePng(EncodePng(2, 2, pixels));
  EXPECT_EQ(bitmap.width, 2);
  EXPECT_EQ(bitmap.height, 2);
  // Alpha is kept and the rows come back top-down, in the order given.
  EXPECT_EQ(bitmap.rgba, pixels);
}

TEST(Imaging, DecodePngRejectsBadData) {
  Bytes truncated = EncodePng(2, 2, Bytes(16, 7));
  truncated.resize(truncated.size() / 2);
  for (const Bytes& bad : {Bytes{}, Bytes{1, 2, 3}, truncated}) {
    try {
      platform::DecodePng(bad);
      ADD_FAILURE() << "decoded " << bad.size() << " bad bytes";
    } catch (const std::runtime_error& error) {
      // rfind at position 0 checks that the message starts with the prefix.
      EXPECT_EQ(std::string(error.what()).rfind("Invalid PNG picture: ", 0), 0u) << error.what();
    }
  }
}

TEST(Imaging, DecodeDibLayouts) {
  const platform::Bitmap bitmap = platform::DecodeDib(Dib());
  ASSERT_EQ(bitmap.width, 2);
  // The bottom-up rows come back top-down, with alpha 255 added.
  EXPECT_EQ(bitmap.rgba, (Bytes{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}));

  Bytes palette;  // 1 bit per pixel, top-down, black and white
  // Width 3, and a height of 0xFFFFFFFF, which is -1: one row, stored top-down.
  for (std::uint32_t field : {40u, 3u, 0xFFFFFFFFu}) Put(palette, field, 4);
  Put(palette, 1, 2);
  Put(palette, 1, 2);
  for (int i = 0; i < 6; ++i) Put(palette, 0, 4);
  Put(palette, 0x000000, 4);
  Put(palette, 0xFFFFFF, 4);
  // Only the top three bits of the first byte are used, one per pixel. Each indexes the two-entry
  // palette.
  Put(palette, 0xA0, 4);  // 1 0 1
  const platform::Bitmap mono = platform::DecodeDib(palette);
  EXPECT_EQ(mono.rgba, (Bytes{255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255}));
}

TEST(Imaging, DecodeDibRejectsBadHeaders) {
  Bytes rle = Dib();
  rle[16] = 1;
  Bytes huge = Dib();
  // Byte 7 is the top byte of the width, so 0x7F asks for a huge width.
  huge[7] = 0x7F;
  Bytes bits = Dib();
  // Byte 14 is the bit count. 7 bits per pixel is not accepted.
  bits[14] = 7;
  // The bad headers are empty data, 39 bytes (one short of the header), RLE, a huge width and 7
  // bits per pixel.
  for (const Bytes& bad : {Bytes{}, Bytes(39, 0), rle, huge, bits}) {
    EXPECT_THROW(platform::DecodeDib(bad), std::runtime_error);
  }
}

TEST(Imaging, EncodeJpegChecksItsBitmap) {
  // A 2x2 bitmap needs 16 RGBA bytes, and 3 are refused. 60 is the quality.
  EXPECT_THROW(platform::EncodeJpeg(platform::Bitmap{2, 2, Bytes(3)}, 60), std::runtime_error);
  const Bytes jpeg = platform::EncodeJpeg(platform::Bitmap{1, 1, Bytes{1, 2, 3, 4}}, 60);
  EXPECT_EQ(jpeg.at(0), 0xFF);
  EXPECT_EQ(jpeg.at(1), 0xD8);
}

}  // namespace
}  // namespace orbuno::rtf2html
