#pragma once

// The record of a run: a sample as each statement starts, with the clock,
// the line's number, the pose, the variables the program sets (A to Z) and
// the inputs it reads (PC0..PC4, MIC, ADC0..ADC7, PINA..PIND), as they are
// when the statement starts: a sensor's input as the sensor reads there.
// The command line writes it as CSV (`simulate --record`); the simulation
// window plots it and writes the same CSV.
//
// A record may be bounded: beyond its most samples it keeps every other
// one (the first and the newest always) and from then on takes every
// second statement, then every fourth and so on, so a long run keeps its
// whole length at an even, coarser grain.
//
// A run that goes back to an earlier moment and on from there (the
// timeline's continue, a reset) restarts statements the record holds: each
// sample knows its statement's place in the run (TSimulator::Steps()), and
// the first statement started again drops the samples from its place on.

#include "sim/Simulator.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

// A pose figure as the record and the end state print it: one decimal,
// never "-0.0"; with `heading`, 360.0 (from rounding) is 0.0.
std::string SimOneDecimal(double value, bool heading = false);

class TSimRecord {
public:
    static constexpr std::size_t Unbounded = std::numeric_limits<std::size_t>::max();

    struct TSample {
        std::int64_t TimeMs = 0;
        std::uint64_t Step = 0;      // Steps() with the statement started: 1 for the first
        std::int32_t LineNumber = 0; // the listing's line number
        double XMm = 0;
        double YMm = 0;
        double HeadingDeg = 0;
    };

    // At least 4 samples are kept, whatever `maxSamples` says.
    explicit TSimRecord(std::size_t maxSamples = Unbounded);

    // No samples, and the columns of this simulator's program.
    void Start(const TSimulator& sim);
    // No samples; the columns stay.
    void Clear();
    // The sample of the statement that has just started: for the statement
    // listener, which the simulator calls with its clock at the start. The
    // samples of this statement's place in the run and after go first.
    void Add(const TSimulator& sim);
    // Drops the samples of statements that started after `ms`, for a run
    // that goes on from then; those that started at `ms` go when the run
    // starts them again.
    void TruncateAfter(std::int64_t ms);

    // The value columns after the pose: the variables, then the inputs.
    std::size_t ValueCount() const { return Names.size(); }
    const std::vector<std::string>& ValueNames() const { return Names; }
    // The column's number among the values, or ValueCount() when the
    // record has none of that name.
    std::size_t ValueColumn(const std::string& name) const;
    bool IsInputColumn(std::size_t column) const { return column >= VarColumns; }

    std::size_t Size() const { return Samples.size(); }
    bool Empty() const { return Samples.empty(); }
    const TSample& Sample(std::size_t i) const { return Samples[i]; }
    std::int16_t Value(std::size_t i, std::size_t column) const {
        return Values[i * Names.size() + column];
    }
    // The last sample at or before `ms`, or Size() when there is none.
    std::size_t SampleAt(std::int64_t ms) const;
    // Every statement is sampled while this is 1; doubles at each thinning.
    std::uint64_t Stride() const { return StrideValue; }
    // Changes at every change of the samples.
    std::uint64_t Revision() const { return RevisionValue; }

    // "time_ms,line,x_mm,y_mm,heading_deg,A,…,PC0,…\n"
    std::string CsvHeader() const;
    std::string CsvRow(std::size_t i) const;
    // The header and every row.
    std::string Csv() const;

private:
    void Thin();
    // The first `count` samples only.
    void Keep(std::size_t count);

    std::size_t MaxSamples;
    std::uint32_t VarBits = 0;
    std::uint32_t InputBits = 0;
    std::size_t VarColumns = 0;
    std::vector<std::string> Names;
    // The variables (0 = A) and the inputs (SimInputBit) of the columns.
    std::vector<int> VarIndexes;
    std::vector<int> InputIndexes;
    std::vector<TSample> Samples;
    std::vector<std::int16_t> Values; // Names.size() a sample
    std::uint64_t StrideValue = 1;
    // Statements since the last sample kept for good.
    std::uint64_t SinceKept = 0;
    // The last sample is the newest statement, kept only until the next.
    bool TailProvisional = false;
    std::uint64_t RevisionValue = 0;
};
