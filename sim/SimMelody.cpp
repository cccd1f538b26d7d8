/*
 * Turns note codes into timed notes, and the notes into samples. ParseMelody checks the text.
 * PlayMelody maps each code through the range onto the 22-key keyboard and lays the notes end to
 * end. SynthesizeNotes renders them in that order into one buffer.
 */
#include "sim/SimMelody.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Only uppercase hex is accepted, so "a1" is no note code.
int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

constexpr int MajorScale[7] = {0, 2, 4, 5, 7, 9, 11};
constexpr int C3 = 48;

} // namespace

bool ParseNoteCode(std::string_view code, TNoteCode& note) {
    if (code.size() != 2)
        return false;
    const int pitch = HexDigitValue(code[0]);
    // A non-digit gives a value outside 1 to 8, which the next check refuses.
    const int length = code[1] - '0';
    if (pitch < 0 || length < 1 || length > 8)
        return false;
    note = TNoteCode{pitch, length};
    return true;
}

bool ParseMelody(std::string_view text, std::vector<TNoteCode>& notes) {
    notes.clear();
    if (text.size() % 2 != 0)
        return false;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        TNoteCode note;
        if (!ParseNoteCode(text.substr(i, 2), note))
            return false;
        notes.push_back(note);
    }
    return true;
}

int KeyMidi(int key) {
    if (key < 1 || key > KeyboardKeyCount)
        return 0;
    // Seven keys make an octave of 12 semitones: key 8 is 48 + 12 + 0 = 60 (middle C) and key 22
    // is 48 + 36 = 84.
    return C3 + 12 * ((key - 1) / 7) + MajorScale[(key - 1) % 7];
}

int KeyDegree(int key) {
    return key < 1 || key > KeyboardKeyCount ? 0 : (key - 1) % 7 + 1;
}

int KeyOctave(int key) {
    return key < 1 || key > KeyboardKeyCount ? 0 : (key - 1) / 7;
}

int NoteMidi(const TNoteCode& note, int range) {
    if (note.Pitch == 0)
        return 0;
    // The range is not checked on its own: pitch F in range 7 is key 22, the top key, while pitch
    // F in range 8 gives key 23 and so -1.
    const int key = note.Pitch + range;
    return key >= 1 && key <= KeyboardKeyCount ? KeyMidi(key) : -1;
}

// Rounds half up: 1 quarter beat at 120 is (15000 + 60) / 120 = 125 ms, and 3 at 100 is 45050 /
// 100 = 450 ms.
int NoteLengthMs(int quarterBeats, int tempoBpm) {
    if (tempoBpm <= 0)
        tempoBpm = DefaultTempoBpm;
    // A quarter beat is 15000 / tempo ms; rounded once for the whole note.
    return int((std::int64_t(quarterBeats) * 15000 + tempoBpm / 2) / tempoBpm);
}

bool PlayMelody(std::span<const TNoteCode> melody, int range, int tempoBpm, std::int64_t startMs,
                std::vector<TPlayedNote>& out) {
    out.clear();
    std::int64_t t = startMs;
    for (const TNoteCode& note : melody) {
        const int midi = NoteMidi(note, range);
        if (midi < 0)
            return false;
        const int length = NoteLengthMs(note.Length, tempoBpm);
        out.push_back(TPlayedNote{t, midi, length});
        // Rests move the clock too, since their length still counts.
        t += length;
    }
    return true;
}

double MidiFrequency(int midi) {
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

std::vector<std::int16_t> SynthesizeNotes(std::span<const TPlayedNote> notes, int sampleRate) {
    std::vector<std::int16_t> samples;
    if (sampleRate <= 0)
        return samples;
    const double amplitude = 0.3 * 32767.0;
    const double rise = 0.005 * sampleRate; // 5 ms
    const double fall = 0.020 * sampleRate; // 20 ms
    for (const TPlayedNote& note : notes) {
        // Whole samples, rounded down: 125 ms at 22050 Hz is 2756 samples.
        const auto count = std::size_t(std::max(0, note.LengthMs)) * std::size_t(sampleRate) / 1000;
        const std::size_t first = samples.size();
        samples.resize(first + count, 0);
        if (note.Midi <= 0)
            continue;
        const double step = 2.0 * std::numbers::pi * MidiFrequency(note.Midi) / sampleRate;
        for (std::size_t i = 0; i < count; ++i) {
            const double phase = step * double(i);
            // The fundamental and a third of the third harmonic: the edge of
            // a square wave without its harshest overtones.
            const double tone = std::sin(phase) + std::sin(3.0 * phase) / 3.0;
            // Linear ramps at both ends; a note shorter than the rise and fall together never
            // reaches full level.
            const double envelope = std::min({1.0, double(i) / rise, double(count - i) / fall});
            // The tone stays within ±4/3, so the peak is about 9830, well inside int16.
            samples[first + i] = std::int16_t(std::lround(amplitude * 0.75 * tone * envelope));
        }
    }
    return samples;
}
