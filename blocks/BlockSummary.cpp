#include "blocks/BlockSummary.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace {

using enum TKindId;

constexpr std::string_view Unknown = "?";

// Builds the pieces, joining neighbouring display texts into one.
class TSummaryBuilder {
public:
    TSummaryBuilder& Say(std::string_view text) {
        if (Parts.empty() || Parts.back().Typed)
            Parts.push_back({std::string(text), false});
        else
            Parts.back().Text += text;
        return *this;
    }
    TSummaryBuilder& Quote(const std::string& typed) {
        Parts.push_back({typed, true});
        return *this;
    }
    TBlockSummary Done() { return std::move(Parts); }

private:
    TBlockSummary Parts;
};

int32_t Int(const TRecordValues& v, std::string_view field) {
    return static_cast<int32_t>(v.Int(field));
}

std::string Number(const TRecordValues& v, std::string_view field) {
    return std::to_string(Int(v, field));
}

// The entry of a dialog's list or radio group that the field chooses.
template <std::size_t N>
std::string_view Choice(const TRecordValues& v, std::string_view field,
                        const std::array<std::string_view, N>& items) {
    const int32_t i = Int(v, field);
    return i >= 0 && std::size_t(i) < N ? items[std::size_t(i)] : Unknown;
}

// A variable or register letter, A for 0; the lists stop at `last`.
std::string Letter(const TRecordValues& v, std::string_view field, int32_t last = 25) {
    const int32_t i = Int(v, field);
    return i >= 0 && i <= last ? std::string(1, char('A' + i)) : std::string(Unknown);
}

// The pins whose bit in the field is set, "0,2"; empty when none is.
std::string Pins(int32_t mask) {
    std::string pins;
    for (int bit = 0; bit < 8; ++bit)
        if (mask & (1 << bit))
            pins += (pins.empty() ? "" : ",") + std::to_string(bit);
    return pins;
}

// Go straight and turn: the direction, and the time as the robot gets it
// (the stored text, unconverted) for the timed modes.
TBlockSummary Motion(const TRecordValues& v, std::string_view forward, std::string_view backward) {
    TSummaryBuilder s;
    const int32_t mode = Int(v, "mode");
    if (mode < 0 || mode > 3)
        return s.Say(Unknown).Done();
    s.Say(mode % 2 == 0 ? forward : backward);
    if (mode >= 2) {
        const std::string& time = v.StoredText("wait");
        s.Say(" ").Say(time.empty() ? Unknown : std::string_view(time));
    }
    return s.Done();
}

// A port register's byte: the pins it sets, in the bit list's terms.
TBlockSummary PortBits(std::string_view name, const std::string& letter, int32_t data,
                       std::string_view setWord, std::string_view allSet,
                       std::string_view noneSet) {
    TSummaryBuilder s;
    s.Say(name).Say(letter).Say(" ");
    if (data < 0 || data > 255)
        return s.Say(Unknown).Done();
    if (data == 0)
        return s.Say(noneSet).Done();
    if (data == 255)
        return s.Say(allSet).Done();
    return s.Say(setWord).Say(" ").Say(Pins(data)).Done();
}

} // namespace

TBlockSummary BlockSummary(const TRecordValues& v) {
    TSummaryBuilder s;
    switch (v.Id()) {
    case ZhiXing:
        return Motion(v, "前进", "后退");
    case ZhuanXiang:
        return Motion(v, "左转", "右转");
    case QiDongDJ:
        return s.Say(Number(v, "motorL")).Say(", ").Say(Number(v, "motorR")).Done();
    case TingZhiDJ:
        // What the stop ends: the movement of a go-straight or turn block,
        // or the motors a start-motors block started.
        return s.Say(Choice<2>(v, "mode", {"直行/转向", "启动电机"})).Done();
    case YanShi:
        return s.Say(Number(v, "wait")).Done();
    case FaYin: {
        // The dialog's list holds one note per two characters.
        const std::size_t notes = v.Text("content").size() / 2;
        if (notes == 0)
            s.Say("无音符");
        else
            s.Say(std::to_string(notes)).Say("个音");
        const int32_t range = Int(v, "key");
        return s.Say(", 音域")
            .Say(range >= 0 && range <= 7 ? std::to_string(range) : std::string(Unknown))
            .Done();
    }
    case FORBegin:
        return s.Say(Letter(v, "var")).Say(" × ").Say(Number(v, "times")).Done();
    case FOREnd:
        return s.Say(Letter(v, "var")).Done();
    case GOTOIF: {
        const std::string& condition = v.Text("condition");
        s.Say("如果 ");
        return condition.empty() ? s.Say(Unknown).Done() : s.Quote(condition).Done();
    }
    case LED: {
        // A clear bit is a lit lamp.
        const int32_t led = Int(v, "led");
        if (led < 0 || led > 7)
            return s.Say(Unknown).Done();
        const int32_t lit = ~led & 7;
        if (lit == 0)
            return s.Say("全灭").Done();
        if (lit == 7)
            return s.Say("全亮").Done();
        s.Say("亮:");
        for (int bit = 0; bit < 3; ++bit)
            if (lit & (1 << bit))
                s.Say(" PB").Say(std::to_string(bit));
        return s.Done();
    }
    case PORTDDR:
        return PortBits("DDR", Letter(v, "ddr", 3), Int(v, "data"), "输出", "全输出", "全输入");
    case PORTOUT:
        return PortBits("PORT", Letter(v, "port", 3), Int(v, "data"), "高", "全高", "全低");
    case PORTIN:
        return s.Say(Letter(v, "var")).Say(" = PIN").Say(Letter(v, "port", 3)).Done();
    case Servo:
        // The speed first: a summary too long for a line breaks after its
        // colon, leaving the five positions together.
        return s.Say("速度")
            .Say(Number(v, "speed"))
            .Say(": ")
            .Say(Number(v, "data1"))
            .Say(",")
            .Say(Number(v, "data2"))
            .Say(",")
            .Say(Number(v, "data3"))
            .Say(",")
            .Say(Number(v, "data4"))
            .Say(",")
            .Say(Number(v, "data5"))
            .Done();
    case DIN:
        return s.Say(Letter(v, "var"))
            .Say(" = ")
            .Say(Choice<7>(v, "index", {"PC0", "PC1", "PC2", "PC3", "PC4", "MIC", "PCX"}))
            .Done();
    case AIN: {
        const int32_t index = Int(v, "index");
        s.Say(Letter(v, "var")).Say(" = ");
        return (index >= 0 && index <= 7 ? s.Say("ADC").Say(std::to_string(index)) : s.Say(Unknown))
            .Done();
    }
    // The caption says it all, or shows the value after its prefix.
    case HongWaiXian:
    case GuangGan:
    case GOTOBegin:
    case GOTOEnd:
    case JieShu:
    case BiaoDaShi:
    case SubBegin:
    case SubEnd:
    case GOSUB:
    case VOICEX:
        return {};
    }
    return {};
}
