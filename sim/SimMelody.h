#pragma once

// The melodies of PLAY and the sound dialog: note codes, the keyboard they
// name, how long each note lasts and the samples that sound it.
//
// A note code is two characters: the pitch as one uppercase hexadecimal digit
// (0 a rest, 1 to F counted from the lowest key of the range) and the length
// in quarter beats, 1 to 8. With range r (KEY r, 0 to 7) pitch P sounds key
// P + r of a keyboard of 22 keys: keys 1 to 7 the major scale from C3, 8 to
// 14 from C4 (middle C), 15 to 21 from C5 and key 22 C6.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

inline constexpr int KeyboardKeyCount = 22;
inline constexpr int MelodyRangeCount = 8; // ranges 0 to 7
inline constexpr int DefaultTempoBpm = 120;
inline constexpr int SynthSampleRate = 22050;

struct TNoteCode {
    int Pitch = 0;  // 0 rest, 1 to 15
    int Length = 1; // quarter beats, 1 to 8
    bool operator==(const TNoteCode&) const = default;
};

// One two-character code, or false when it is none.
bool ParseNoteCode(std::string_view code, TNoteCode& note);

// The whole text as codes; false when its length is odd or a piece is no
// code. The empty text is the empty melody.
bool ParseMelody(std::string_view text, std::vector<TNoteCode>& notes);

// Key k (1 to 22): its MIDI note number, its degree in numbered notation (1
// to 7) and its octave (0 low, 1 middle, 2 high, 3 the top key). 0 for a key
// that does not exist.
int KeyMidi(int key);
int KeyDegree(int key);
int KeyOctave(int key);

// The MIDI number a note sounds in range r: 0 for a rest, -1 when P + r lies
// off the keyboard.
int NoteMidi(const TNoteCode& note, int range);

// How long `quarterBeats` last at the tempo, in whole milliseconds (125 ms a
// quarter beat at 120 beats a minute).
int NoteLengthMs(int quarterBeats, int tempoBpm);

// A note as played: when it starts, what it sounds and how long.
struct TPlayedNote {
    std::int64_t TimeMs = 0;
    int Midi = 0; // 0 for a rest
    int LengthMs = 0;
    bool operator==(const TPlayedNote&) const = default;
};

// The notes of a melody played from startMs on, back to back. False, with
// `out` unspecified, when a note lies off the keyboard in this range.
bool PlayMelody(std::span<const TNoteCode> melody, int range, int tempoBpm, std::int64_t startMs,
                std::vector<TPlayedNote>& out);

double MidiFrequency(int midi);

// Mono 16-bit samples of the notes one after another, each lasting its
// length: a soft square tone with a short rise and fall, so notes never
// click into each other; rests are silence.
std::vector<std::int16_t> SynthesizeNotes(std::span<const TPlayedNote> notes,
                                          int sampleRate = SynthSampleRate);
