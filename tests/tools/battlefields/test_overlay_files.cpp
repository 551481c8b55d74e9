// The map's outline pieces and mark symbols as the game folder holds them: written paletted
// where a frame has few colours, they draw pixel for pixel as the true-colour pieces the
// painter makes, in the map's masked drawing and in the other modes a frame of either kind
// draws alike, and the files are the smaller for it.
#include "sprites/PhotoFixture.h"

#include "MkdataRun.h"
#include "battlefields/Overlays.h"
#include "data/UnitFiles.h"

#include <gtest/gtest.h>

TEST(OverlayFiles, DrawAsThePaintersPiecesAndAreSmaller) {
    TGameFolder folder;
    folder.WriteTables();
    TTestDisplay display(24, 1024, 768);
    Photo.LoadSpriteTables("Memory.dat");
    int64_t painted = 0, written = 0, palettedFrames = 0;
    for (const fields::TOverlaySetInfo& s : fields::AllOverlaySets()) {
        SCOPED_TRACE(s.Name);
        const std::vector<uint8_t> file = ReadFileBytes(GameFile("Data/SEQ/" + s.Name + ".seq"));
        std::vector<TSequenceFrame> frames;
        std::string error;
        ASSERT_TRUE(DecodeSequenceFile(file, frames, error)) << error;
        for (const TSequenceFrame& f : frames) palettedFrames += !f.TrueColour;
        painted += int64_t(EncodeSequenceFile(s.Frames).size());
        written += int64_t(file.size());
        folder.WriteSequence(s.Name + "Painted", s.Frames);
        folder.Write(SeqFolder + s.Name + ".seq", file);
        const int32_t a = Photo.AddPhotoSet(s.Name + "Painted", true, false);
        const int32_t b = Photo.AddPhotoSet(s.Name, true, false);
        ASSERT_GE(a, 0);
        ASSERT_GE(b, 0);
        EXPECT_EQ(FirstDrawnDifference(a, b, {dmMasked, dmOpaque, dmKeyed, dmMaskedAlpha}), "");
    }
    EXPECT_GT(palettedFrames, 200) << "most pieces have a few colours";
    EXPECT_LT(written, painted * 2 / 3) << "paletted pieces take about half the bytes";
}
