// Melodies: the keyboard's note table, note codes and lengths, and the
// samples that sound them.

#include "sim/SimMelody.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Melody, TheKeyboardIsTheMajorScaleFromC3) {
    // Key: MIDI, degree, octave.
    const int table[][4] = {{1, 48, 1, 0},  {3, 52, 3, 0},  {4, 53, 4, 0},  {7, 59, 7, 0},
                            {8, 60, 1, 1},  {13, 69, 6, 1}, {14, 71, 7, 1}, {15, 72, 1, 2},
                            {21, 83, 7, 2}, {22, 84, 1, 3}, {0, 0, 0, 0},   {23, 0, 0, 0}};
    for (const auto& row : table) {
        EXPECT_EQ(KeyMidi(row[0]), row[1]) << row[0];
        EXPECT_EQ(KeyDegree(row[0]), row[2]) << row[0];
        EXPECT_EQ(KeyOctave(row[0]), row[3]) << row[0];
    }
    EXPECT_EQ(NoteMidi(TNoteCode{8, 4}, 0), 60);
    EXPECT_EQ(NoteMidi(TNoteCode{5, 4}, 3), 60);
    EXPECT_EQ(NoteMidi(TNoteCode{0, 8}, 7), 0);
    EXPECT_EQ(NoteMidi(TNoteCode{15, 1}, 7), 84);
    EXPECT_EQ(NoteMidi(TNoteCode{15, 1}, 8), -1);
    EXPECT_EQ(NoteMidi(TNoteCode{1, 1}, -1), -1);
    EXPECT_NEAR(MidiFrequency(69), 440.0, 1e-9);
    EXPECT_NEAR(MidiFrequency(60), 261.626, 1e-3);
}

TEST(Melody, CodesArePitchDigitAndLength) {
    std::vector<TNoteCode> notes;
    ASSERT_TRUE(ParseMelody("8408F1", notes));
    EXPECT_EQ(notes, (std::vector<TNoteCode>{{8, 4}, {0, 8}, {15, 1}}));
    EXPECT_TRUE(ParseMelody("", notes));
    EXPECT_TRUE(notes.empty());
    for (const char* bad : {"8", "840", "80", "89", "G1", "f1", " 84", "8 ", "\xC4\xE3"})
        EXPECT_FALSE(ParseMelody(bad, notes)) << bad;
    EXPECT_EQ(NoteLengthMs(1, 120), 125);
    EXPECT_EQ(NoteLengthMs(4, 120), 500);
    EXPECT_EQ(NoteLengthMs(8, 60), 2000);
    EXPECT_EQ(NoteLengthMs(1, 90), 167); // 166.67 rounded
}

TEST(Melody, SynthesisSoundsEachNoteForItsLengthAtItsPitch) {
    // A4 for one second, a rest of half a second, middle C for a quarter.
    const std::vector<TPlayedNote> notes{{0, 69, 1000}, {1000, 0, 500}, {1500, 60, 250}};
    const std::vector<std::int16_t> samples = SynthesizeNotes(notes, 22050);
    ASSERT_EQ(samples.size(), 22050u + 11025u + 5512u);
    // The tone crosses zero only where its fundamental does: twice a period.
    int crossings = 0;
    int peak = 0;
    for (std::size_t i = 1; i < 22050; ++i) {
        if ((samples[i - 1] < 0) != (samples[i] < 0))
            ++crossings;
        peak = std::max(peak, std::abs(int(samples[i])));
    }
    EXPECT_NEAR(crossings, 880, 4);
    EXPECT_GT(peak, 5000);
    EXPECT_LT(peak, 32767);
    // It rises from silence and falls back to it, so notes never click.
    EXPECT_EQ(samples[0], 0);
    EXPECT_LT(std::abs(int(samples[22049])), 200);
    for (std::size_t i = 22050; i < 22050 + 11025; ++i)
        ASSERT_EQ(samples[i], 0) << i;
    EXPECT_TRUE(SynthesizeNotes({}, 22050).empty());
}
