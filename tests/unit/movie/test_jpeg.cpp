// JPEG slides: what libjpeg-turbo's decoder gives for the kinds of JFIF files a slide may
// be, and that damaged, cut-short and oversized files fail cleanly with nothing decoded.
#include "MovieFixture.h"

#include "platform/JpegPicture.h"

namespace {

// A picture of four vertical bands: red, green, blue, white.
std::vector<uint8_t> Bands(int width, int height, int subsampling, int flags = 0) {
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    const uint8_t colours[4][3] = {{220, 30, 30}, {30, 200, 40}, {30, 40, 210}, {250, 250, 250}};
    // The band is x * 4 / width, rounded down. At a width of 67, column 16 gives 64 / 67 = 0 and
    // column 17 gives 68 / 67 = 1, so the bands may differ by a column in width.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::memcpy(&rgb[(size_t(y) * width + x) * 3], colours[x * 4 / width], 3);
    tjhandle tj = tjInitCompress();
    // Starting from a null pointer lets TurboJPEG allocate the output itself. That buffer has to
    // go back through tjFree, after its bytes have been copied.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    EXPECT_EQ(tjCompress2(tj, rgb.data(), width, width * 3, height, TJPF_RGB, &out, &size,
                          subsampling, 95, flags),
              0);
    std::vector<uint8_t> bytes(out, out + size);
    tjFree(out);
    tjDestroy(tj);
    return bytes;
}

// The marker segment of the frame header (SOF0, or SOF2 for progressive files).
size_t FrameHeader(const std::vector<uint8_t>& jpeg) {
    // The search starts behind the two-byte start marker, so 0 is free to mean "not found". The
    // bound keeps the offsets up to 8 that the tests patch inside the file.
    for (size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) return i;
    return 0;
}

TEST(JpegSlides, DecodesEveryKindOfJfifFile) {
    struct TCase {
        const char* Name;
        int Subsampling, Flags;
        bool Grey;
    } cases[] = {
        {"baseline 4:2:0", TJSAMP_420, 0, false},
        {"baseline 4:4:4", TJSAMP_444, 0, false},
        {"baseline 4:2:2", TJSAMP_422, 0, false},
        {"progressive", TJSAMP_420, TJFLAG_PROGRESSIVE, false},
        {"greyscale", TJSAMP_GRAY, 0, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Odd sizes: the last blocks are partly outside the picture.
        TRGBPicture picture;
        std::string error;
        ASSERT_TRUE(DecodeJpeg(Bands(67, 35, c.Subsampling, c.Flags), picture, &error)) << error;
        ASSERT_EQ(picture.Width, 67);
        ASSERT_EQ(picture.Height, 35);
        ASSERT_EQ(picture.Pixels.size(), size_t(67 * 35 * 3));
        // The middle of each band, in R, G, B order.
        const uint8_t want[4][3] = {{220, 30, 30}, {30, 200, 40}, {30, 40, 210}, {250, 250, 250}};
        for (int band = 0; band < 4; ++band) {
            // Row 17 is the middle of 35, and the columns come to 8, 24, 41 and 58, each well
            // inside its band, away from the edges where compression blends neighbouring colours.
            const uint8_t* p = &picture.Pixels[(size_t(17) * 67 + size_t(band * 67 / 4 + 8)) * 3];
            if (c.Grey) {
                // Greyscale files are still delivered as three bytes a pixel, so the channels only
                // have to agree with one another.
                EXPECT_NEAR(p[0], p[1], 2);
                EXPECT_NEAR(p[1], p[2], 2);
            } else {
                // JPEG is lossy and some cases store colour at reduced resolution, hence a
                // tolerance and not equality.
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(p[k], want[band][k], 14) << "band " << band << " channel " << k;
            }
        }
    }
}

TEST(JpegSlides, ABrokenFileFailsWithNothingDecoded) {
    const std::vector<uint8_t> good = Bands(64, 48, TJSAMP_420);
    // Applies a change to a fresh copy of the good file, so each case has just its own damage.
    auto patched = [&](std::function<void(std::vector<uint8_t>&)> change) {
        std::vector<uint8_t> b = good;
        change(b);
        return b;
    };
    const size_t sof = FrameHeader(good);
    // The patches below count from this position; without a frame header they would hit unrelated
    // bytes near the start. The height is at offsets 5 and 6 from the marker and the width at 7
    // and 8, high byte first.
    ASSERT_NE(sof, 0u);
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Bytes;
    } cases[] = {
        {"empty", {}},
        {"the start marker alone", {0xFF, 0xD8}},
        {"a PNG", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13}},
        {"cut in half",
         std::vector<uint8_t>(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2))},
        {"cut before the end marker", std::vector<uint8_t>(good.begin(), good.end() - 40)},
        {"a height of 0", patched([&](auto& b) { b[sof + 5] = b[sof + 6] = 0; })},
        {"a width beyond any display", patched([&](auto& b) {
             b[sof + 7] = 0x40; // 16384 and more
             b[sof + 8] = 0x00;
         })},
        {"noise over the picture data", patched([&](auto& b) {
             // Stops two bytes before the end, which leaves the end marker in place: the file
             // looks complete and only its picture data is bad.
             for (size_t i = b.size() / 2; i < b.size() - 2; ++i)
                 b[i] = uint8_t(i * 37);
         })},
    };
    for (const TCase& c : cases) {
        TRGBPicture picture;
        // A stale value makes the check below meaningful: a failed decode has to clear the
        // picture, not just leave it untouched.
        picture.Width = 5; // whatever it held before goes
        std::string error;
        EXPECT_FALSE(DecodeJpeg(c.Bytes, picture, &error)) << c.Name;
        EXPECT_FALSE(error.empty()) << c.Name;
        EXPECT_EQ(picture.Width, 0) << c.Name;
        EXPECT_TRUE(picture.Pixels.empty()) << c.Name;
    }
}

TEST(JpegSlides, LoadsFilesAndTheIntroSlide) {
    TTempFolder folder;
    TRGBPicture picture;
    std::string error;
    EXPECT_FALSE(LoadJpegFile(folder.Path("missing.jpg"), picture, &error));
    EXPECT_FALSE(error.empty());
    ASSERT_TRUE(LoadJpegFile(folder.Write("a.jpg", Bands(40, 30, TJSAMP_444)), picture, &error))
        << error;
    EXPECT_EQ(picture.Width, 40);
    struct {
        const char* File;
        int Width, Height;
    } slides[] = {{INTRO_SLIDE_DIR "/Intro1-640.jpg", 640, 480},
                  {INTRO_SLIDE_DIR "/Intro1-800.jpg", 800, 600},
                  {INTRO_SLIDE_DIR "/Intro1-1024.jpg", 1024, 768}};
    // The one picture object is used for all the loads, so each must replace the size left by the
    // one before.
    for (const auto& s : slides) {
        ASSERT_TRUE(LoadJpegFile(s.File, picture, &error)) << s.File << ": " << error;
        EXPECT_EQ(picture.Width, s.Width);
        EXPECT_EQ(picture.Height, s.Height);
    }
}

} // namespace
