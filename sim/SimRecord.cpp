/*
 * Keeps the record of one run. Start fixes the columns from what the program writes and reads. Add
 * appends or rewrites one sample per statement, Thin halves a full record and doubles the stride,
 * and Keep cuts the tail when the run goes back. Samples and Values grow in step, with Values
 * holding Names.size() numbers per sample in column order; changes bump RevisionValue.
 */
#include "sim/SimRecord.h"

#include "sim/SimWorld.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Bits run through the PC inputs, then MIC, then the ADC inputs, then the pins, as InputName reads
// them; the count ends after the last pin.
constexpr int InputBitCount = SimInputBitPin0 + SimPortCount;

std::string InputName(int bit) {
    if (bit < SimInputBitMic)
        return "PC" + std::to_string(bit);
    if (bit == SimInputBitMic)
        return "MIC";
    if (bit < SimInputBitPin0)
        return "ADC" + std::to_string(bit - SimInputBitAdc0);
    return std::string("PIN") + char('A' + bit - SimInputBitPin0);
}

std::int16_t InputValue(const TSimInputs& inputs, int bit) {
    if (bit < SimInputBitMic)
        return inputs.Pc[std::size_t(bit)];
    if (bit == SimInputBitMic)
        return inputs.Mic;
    if (bit < SimInputBitPin0)
        return inputs.Adc[std::size_t(bit - SimInputBitAdc0)];
    return inputs.Pin[std::size_t(bit - SimInputBitPin0)];
}

} // namespace

std::string SimOneDecimal(double value, bool heading) {
    // Rounds to tenths first, so the tests see the printed value: 359.96 as a heading becomes 0.0,
    // and -0.04 prints 0.0 rather than -0.0.
    double rounded = std::round(value * 10.0) / 10.0;
    if (heading && rounded >= 360.0)
        rounded = 0.0;
    if (rounded == 0.0)
        rounded = 0.0; // drops the sign of -0.0
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", rounded);
    return text;
}

TSimRecord::TSimRecord(std::size_t maxSamples) : MaxSamples(std::max<std::size_t>(maxSamples, 4)) {}

// Must come before Add, because Names.size() sets each sample's width in Values. Columns go A to Z
// by written bit, then inputs by bit; VarColumns is where the inputs begin.
void TSimRecord::Start(const TSimulator& sim) {
    VarBits = sim.VariablesWritten();
    InputBits = sim.InputsReadByProgram();
    Names.clear();
    VarIndexes.clear();
    InputIndexes.clear();
    for (int v = 0; v < int(SimVariableCount); ++v) {
        if (VarBits & (1u << v)) {
            Names.push_back(std::string(1, char('A' + v)));
            VarIndexes.push_back(v);
        }
    }
    VarColumns = Names.size();
    for (int bit = 0; bit < InputBitCount; ++bit) {
        if (InputBits & (1u << bit)) {
            Names.push_back(InputName(bit));
            InputIndexes.push_back(bit);
        }
    }
    Clear();
}

void TSimRecord::Clear() {
    Samples.clear();
    Values.clear();
    StrideValue = 1;
    SinceKept = 0;
    TailProvisional = false;
    ++RevisionValue;
}

void TSimRecord::Add(const TSimulator& sim) {
    const std::uint64_t step = sim.Steps();
    // A step not past the last sample's means the run went back. With samples at steps 1, 2 and 4,
    // step 2 keeps only the first.
    if (!Samples.empty() && Samples.back().Step >= step) {
        // The run went back: what it does again replaces what it did.
        const auto from = std::lower_bound(
            Samples.begin(), Samples.end(), step,
            [](const TSample& s, std::uint64_t n) { return s.Step < n; });
        Keep(std::size_t(from - Samples.begin()));
    }
    // The newest statement stands in for the one before it when that one
    // falls between two kept at the stride: written over it in place.
    const bool over = TailProvisional;
    // The first sample is always kept. After that, at stride 2 a kept sample is followed by a
    // provisional one, which the next statement overwrites and keeps. So every second statement
    // stays, and the newest is always there.
    if (Samples.empty()) {
        SinceKept = 0;
    } else if (++SinceKept >= StrideValue) {
        SinceKept = 0;
        TailProvisional = false;
    } else {
        TailProvisional = true;
    }
    if (!over) {
        Samples.emplace_back();
        Values.resize(Values.size() + Names.size());
    }
    TSample& sample = Samples.back();
    const TSimPose pose = sim.Pose();
    const std::size_t line = sim.CurrentLine();
    sample = TSample{sim.TimeMs(), step, line < sim.Lines().size() ? sim.Lines()[line].Number : 0,
                     pose.XMm, pose.YMm, pose.HeadingDeg};
    // Points at the last row's values, whether that row was just appended or is being overwritten.
    std::int16_t* value = Values.data() + (Values.size() - Names.size());
    for (const int v : VarIndexes)
        *value++ = sim.Variable(v);
    if (!InputIndexes.empty()) {
        // Only an input with a sensor on it needs the world read.
        const bool sensed = sim.World() && (InputBits & sim.World()->MountedBits()) != 0;
        // A mounted sensor on any read input makes every input come from SensedInputs.
        const TSimInputs inputs = sensed ? sim.SensedInputs() : sim.Inputs();
        for (const int bit : InputIndexes)
            *value++ = InputValue(inputs, bit);
    }
    ++RevisionValue;
    if (Samples.size() > MaxSamples)
        Thin();
}

// Keeps the even indexes plus the last: 5 samples keep 0, 2 and 4; 6 samples keep 0, 2, 4 and 5.
// Copying forward in place works because kept never passes i. The doubled stride matches the
// halved density for the samples that follow.
void TSimRecord::Thin() {
    // Every other sample, the first and the newest kept.
    const std::size_t width = Names.size();
    const std::size_t last = Samples.size() - 1;
    std::size_t kept = 0;
    for (std::size_t i = 0; i <= last; ++i) {
        if (i % 2 != 0 && i != last)
            continue;
        Samples[kept] = Samples[i];
        std::copy_n(Values.begin() + std::ptrdiff_t(i * width), width,
                    Values.begin() + std::ptrdiff_t(kept * width));
        ++kept;
    }
    Samples.resize(kept);
    Values.resize(kept * width);
    StrideValue *= 2;
    SinceKept = 0;
    TailProvisional = false;
}

void TSimRecord::TruncateAfter(std::int64_t ms) {
    // Finds the first sample that started after ms; samples at exactly ms stay.
    const auto end = std::upper_bound(Samples.begin(), Samples.end(), ms,
                                      [](std::int64_t t, const TSample& s) { return t < s.TimeMs; });
    Keep(std::size_t(end - Samples.begin()));
}

void TSimRecord::Keep(std::size_t count) {
    // With nothing to drop, the revision does not change.
    if (count >= Samples.size())
        return;
    Samples.resize(count);
    Values.resize(count * Names.size());
    SinceKept = 0;
    TailProvisional = false;
    ++RevisionValue;
}

std::size_t TSimRecord::ValueColumn(const std::string& name) const {
    return std::size_t(std::find(Names.begin(), Names.end(), name) - Names.begin());
}

std::size_t TSimRecord::SampleAt(std::int64_t ms) const {
    const auto after = std::upper_bound(Samples.begin(), Samples.end(), ms,
                                        [](std::int64_t t, const TSample& s) { return t < s.TimeMs; });
    // With times 0, 10 and 20: ms 15 gives 1, ms 20 gives 2 and ms -1 gives Size().
    return after == Samples.begin() ? Samples.size() : std::size_t(after - Samples.begin()) - 1;
}

std::string TSimRecord::CsvHeader() const {
    std::string text = "time_ms,line,x_mm,y_mm,heading_deg";
    for (const std::string& name : Names)
        text += ',' + name;
    return text + '\n';
}

std::string TSimRecord::CsvRow(std::size_t i) const {
    const TSample& s = Samples[i];
    std::string text = std::to_string(s.TimeMs) + ',' + std::to_string(s.LineNumber) + ',' +
                       SimOneDecimal(s.XMm) + ',' + SimOneDecimal(s.YMm) + ',' +
                       SimOneDecimal(s.HeadingDeg, true);
    // Values are written in the header's column order.
    for (std::size_t c = 0; c < Names.size(); ++c)
        text += ',' + std::to_string(Value(i, c));
    return text + '\n';
}

std::string TSimRecord::Csv() const {
    std::string text = CsvHeader();
    for (std::size_t i = 0; i < Samples.size(); ++i)
        text += CsvRow(i);
    return text;
}
