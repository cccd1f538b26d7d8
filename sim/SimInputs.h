#pragma once

// The inputs a pupil sets by hand while the preview runs (switches and
// sliders in the window, --set on the command line): the digital sensors
// PC0..PC4, the microphone switch MIC, the analog sensors ADC0..ADC7 and the
// input pins of the ports A to D. All start at 0.

#include <array>
#include <cstdint>
#include <string_view>

inline constexpr int SimPcCount = 5;
inline constexpr int SimAdcCount = 8;
inline constexpr int SimPortCount = 4; // A to D

struct TSimInputs {
    std::array<std::int16_t, SimPcCount> Pc{};
    std::int16_t Mic = 0;
    std::array<std::int16_t, SimAdcCount> Adc{};
    std::array<std::int16_t, SimPortCount> Pin{};
    bool operator==(const TSimInputs&) const = default;
};

// Sets the input named as in an expression ("PC0", "MIC", "ADC3", "PINB";
// letter case does not matter). False for any other name.
bool SetSimInput(TSimInputs& inputs, std::string_view name, std::int16_t value);
