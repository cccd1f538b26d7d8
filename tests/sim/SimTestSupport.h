#pragma once

// Listings for the simulator's tests, written as the compile writes them.

#include "sim/SimListing.h"
#include "sim/Simulator.h"

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace SimTestSupport {

// The header line 10 REM "DEDEVAV", then one line per statement, numbered
// 20, 30, ... with the statement quoted.
inline std::vector<std::string> Listing(std::span<const std::string_view> statements) {
    std::vector<std::string> lines{"10 REM \"DEDEVAV\""};
    int number = 20;
    for (std::string_view statement : statements) {
        std::string quoted = "\"";
        for (char c : statement) {
            quoted += c;
            if (c == '"')
                quoted += '"';
        }
        lines.push_back(std::to_string(number) + " REM " + quoted + "\"");
        number += 10;
    }
    return lines;
}

inline std::vector<std::string> Listing(std::initializer_list<std::string_view> statements) {
    return Listing(std::span<const std::string_view>(statements.begin(), statements.size()));
}

inline TSimulator Simulator(std::initializer_list<std::string_view> statements,
                            const TSimSettings& settings = {}) {
    return TSimulator(ReadSimListing(Listing(statements)), settings);
}

// The units that the tests of motion worked their figures out in: a wheel
// at 300 mm/s at speed 255, so that at drive speed 200 FD 100 goes 235.3 mm
// and LT 10 turns 22.47 degrees. They were the defaults until the defaults
// were made to turn LT 90 a right angle.
inline TSimSettings FullSpeed300() {
    TSimSettings settings;
    settings.FullSpeedMmS = 300;
    return settings;
}

// The listing's line number of the simulator's line index.
inline std::int32_t LineNumber(const TSimulator& sim, std::size_t line) {
    return line < sim.Lines().size() ? sim.Lines()[line].Number : -1;
}

} // namespace SimTestSupport
