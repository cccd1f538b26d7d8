// The scene file's JSON: what the reader takes (escapes, surrogate pairs,
// numbers), what it refuses with the place of the fault, and the writer's
// strings and numbers read back exactly.

#include "sim/SimJson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

// Parses text and expects success, but the check is non-fatal: on failure the test goes on with
// whatever the value holds, and the message shows both the text and the parser's error.
TJsonValue Parsed(std::string_view text) {
    TJsonValue value;
    std::string error;
    EXPECT_TRUE(ParseJson(text, value, error)) << text << ": " << error;
    return value;
}

TEST(SimJson, StringsDecodeEveryEscapeAndSurrogatePairsToUtf8) {
    const struct {
        std::string_view Text;
        std::string_view Decoded;
    } cases[] = {
        {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
        {R"("\u0041\u00e9\u4E2D")", "A\xC3\xA9\xE4\xB8\xAD"},
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},           // U+1F600
        {R"("\uDBFF\uDFFF")", "\xF4\x8F\xBF\xBF"},           // U+10FFFF
        {"\"\xE5\xB7\xA1\xE7\xBA\xBF\"", "\xE5\xB7\xA1\xE7\xBA\xBF"}, // raw UTF-8
        {R"("a\u0000b")", std::string_view("a\0b", 3)},
        {"\xEF\xBB\xBF\"bom\"", "bom"}, // a byte order mark before the value
    };
    for (const auto& c : cases) {
        const TJsonValue value = Parsed(c.Text);
        EXPECT_TRUE(value.IsString()) << c.Text;
        EXPECT_EQ(value.String, c.Decoded) << c.Text;
    }
}

TEST(SimJson, ObjectsKeepTheirOrderAndValuesTheirKindsAndPlaces) {
    const TJsonValue value =
        Parsed("{\"b\": [1, -2.5e1, true, false, null],\n \"a\": {\"\xE4\xB8\xAD\": 0}}");
    ASSERT_TRUE(value.IsObject());
    ASSERT_EQ(value.Members.size(), 2u);
    EXPECT_EQ(value.Members[0].Key, "b");
    EXPECT_EQ(value.Members[1].Key, "a");
    const TJsonValue& list = *value.Find("b");
    ASSERT_EQ(list.Items.size(), 5u);
    EXPECT_EQ(list.Items[1].Number, -25);
    EXPECT_TRUE(list.Items[2].Bool);
    // The false item is checked by its kind, because a Bool field that is merely false would not
    // show it was read as a boolean.
    EXPECT_EQ(list.Items[3].Kind, TJsonValue::TKind::Bool);
    EXPECT_TRUE(list.Items[4].IsNull());
    EXPECT_EQ(list.Items[1].Line, 1);
    EXPECT_EQ(list.Items[1].Column, 11);
    const TJsonValue& inner = *value.Find("a");
    EXPECT_EQ(inner.Line, 2);
    EXPECT_EQ(inner.Column, 7);
    EXPECT_NE(inner.Find("\xE4\xB8\xAD"), nullptr);
    EXPECT_EQ(value.Find("c"), nullptr);
    // Find on an array rather than an object yields nullptr instead of searching its items.
    EXPECT_EQ(list.Find("b"), nullptr); // no object
}

// IsInteger wants a number with no fraction however it is written, so 1.0 and 1e2 count. AsInt
// also wants the value to fit an int: 1e10 is an integer but fails AsInt, while -2147483648 fits.
// A quoted "3" is a string and passes neither.
TEST(SimJson, IntegersAreNumbersWithoutAFractionWithinRange) {
    const struct {
        std::string_view Text;
        bool Integer;
        bool Int;
    } cases[] = {
        {"3", true, true},        {"-0", true, true},       {"1.0", true, true},
        {"1e2", true, true},      {"2.5", false, false},    {"1e-300", false, false},
        {"1e10", true, false},    {"-2147483648", true, true},
        {"\"3\"", false, false},
    };
    for (const auto& c : cases) {
        const TJsonValue value = Parsed(c.Text);
        int number = 0;
        EXPECT_EQ(value.IsInteger(), c.Integer) << c.Text;
        EXPECT_EQ(value.AsInt(number), c.Int) << c.Text;
        // number is compared only when AsInt succeeded.
        if (c.Int) {
            EXPECT_EQ(number, int(value.Number)) << c.Text;
        }
    }
}

// Each refusal says where: line and column (characters, not bytes).
TEST(SimJson, RefusesWhatIsNoJsonAndSaysWhere) {
    // Columns count characters, not bytes: in the last-but-one case each multi-byte sequence
    // counts once, so x is column 8 though it is the twelfth byte. A malformed escape points at
    // the bad digit (G, column 6). Bad surrogates and bad UTF-8 point at the start of the string
    // content, overflowing numbers at their first character, and unclosed input just past the end.
    const struct {
        std::string_view Text;
        std::string_view Place;
    } cases[] = {
        {"", "第 1 行第 1 列"},
        {"{\"a\": 1, \"a\": 2}", "第 1 行第 10 列"}, // the second key
        {"[1, 2,]", "第 1 行第 7 列"},
        {"[1 2]", "第 1 行第 4 列"},
        {"{\"a\" 1}", "第 1 行第 6 列"},
        {"{\"a\": 1", "第 1 行第 8 列"},
        {"{a: 1}", "第 1 行第 2 列"},
        {"1 2", "第 1 行第 3 列"},
        {"tru", "第 1 行第 1 列"},
        {"NaN", "第 1 行第 1 列"},
        {"01", "第 1 行第 1 列"},
        {"-", "第 1 行第 2 列"},
        {"1.", "第 1 行第 3 列"},
        {"1e", "第 1 行第 3 列"},
        {"+1", "第 1 行第 1 列"},
        {"1e999", "第 1 行第 1 列"},
        {"[0,\n  -1e400]", "第 2 行第 3 列"},
        {"\"abc", "第 1 行第 5 列"},
        {"\"a\nb\"", "第 1 行第 3 列"},    // a raw control character
        {"\"\\x\"", "第 1 行第 3 列"},
        {"\"\\u12G4\"", "第 1 行第 6 列"},
        {"\"\\ud800\"", "第 1 行第 2 列"},   // a high surrogate alone
        {"\"\\ud800\\u0041\"", "第 1 行第 2 列"},
        {"\"\\udc00\"", "第 1 行第 2 列"},   // a low surrogate alone
        {"\"\xC0\x80\"", "第 1 行第 2 列"},  // overlong
        {"\"\xED\xA0\x80\"", "第 1 行第 2 列"}, // a surrogate in UTF-8
        {"\"\xF4\x90\x80\x80\"", "第 1 行第 2 列"}, // past U+10FFFF
        {"\"\xE4\xB8\"", "第 1 行第 2 列"},  // cut short
        {"\"\xFF\"", "第 1 行第 2 列"},
        {"[\"\xE4\xB8\xAD\xE6\x96\x87\", x]", "第 1 行第 8 列"},
        {"{\n  \"a\": [1,\n    }", "第 3 行第 5 列"},
    };
    for (const auto& c : cases) {
        TJsonValue value;
        std::string error;
        EXPECT_FALSE(ParseJson(c.Text, value, error)) << c.Text;
        // Each message must begin with its place followed by a full-width colon, so the place can
        // only come first.
        EXPECT_TRUE(error.starts_with(std::string(c.Place) + "：")) << c.Text << " -> " << error;
    }
}

// JsonMaxDepth levels of arrays parse; one level more is refused with a message about nesting.
TEST(SimJson, NestingIsTakenToItsLimitAndRefusedBeyond) {
    const auto nested = [](int depth) {
        return std::string(std::size_t(depth), '[') + std::string(std::size_t(depth), ']');
    };
    TJsonValue value;
    std::string error;
    EXPECT_TRUE(ParseJson(nested(JsonMaxDepth), value, error)) << error;
    EXPECT_FALSE(ParseJson(nested(JsonMaxDepth + 1), value, error));
    EXPECT_NE(error.find("嵌套"), std::string::npos) << error;
    // Far deeper than the stack would bear, objects too.
    std::string deep;
    // 100000 unclosed objects: the parser must refuse them without running out of stack.
    for (int i = 0; i < 100000; ++i)
        deep += "{\"a\":";
    EXPECT_FALSE(ParseJson(deep, value, error));
}

TEST(SimJson, QuotedStringsReadBackAsThemselves) {
    const struct {
        std::string_view Text;
        std::string_view Quoted;
    } cases[] = {
        {"plain", "\"plain\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"\n\r\t\b\f", "\"\\n\\r\\t\\b\\f\""},
        {std::string_view("\0\x01\x1F", 3), "\"\\u0000\\u0001\\u001F\""},
        {"/\x7F", "\"/\x7F\""},
        {"\xE7\xBB\x88\xE7\x82\xB9", "\"\xE7\xBB\x88\xE7\x82\xB9\""}, // stays readable
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JsonQuote(c.Text), c.Quoted);
        EXPECT_EQ(Parsed(JsonQuote(c.Text)).String, c.Text);
    }
}

// Integers are written in plain digits up to 999999999999999, and exponent form starts at 1e15.
// Small values stay plain down to 0.000001, while 1e-7 becomes 1e-07. Negative zero writes as 0
// and any non-finite value as null.
TEST(SimJson, NumbersAreWrittenShortestAndReadBackExactly) {
    const struct {
        double Value;
        std::string_view Text;
    } cases[] = {
        {0, "0"},         {-0.0, "0"},       {100, "100"},         {-1000, "-1000"},
        {2.5, "2.5"},     {0.1, "0.1"},      {-12.75, "-12.75"},   {1e21, "1e+21"},
        {1e-7, "1e-07"},  {123456789012, "123456789012"},     {1e6, "1000000"},
        {1e-6, "0.000001"}, {-250000.125, "-250000.125"}, {1e15, "1e+15"},
        {999999999999999, "999999999999999"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JsonNumber(c.Value), c.Text) << c.Value;

    // A fixed seed gives the same 2000 bit patterns on every run, spread across the whole range of
    // doubles.
    std::mt19937_64 random(27);
    for (int i = 0; i < 2000; ++i) {
        const std::uint64_t bits = random();
        double value = 0;
        static_assert(sizeof value == sizeof bits);
        // memcpy reinterprets the 64 random bits as a double without breaking aliasing rules.
        std::memcpy(&value, &bits, sizeof value);
        // NaN and infinities are skipped because they are written as null and cannot read back as
        // numbers.
        if (!std::isfinite(value))
            continue;
        const TJsonValue read = Parsed(JsonNumber(value));
        ASSERT_TRUE(read.IsNumber());
        // Exact equality, not a tolerance: the shortest text must still name the very same double.
        EXPECT_EQ(read.Number, value) << JsonNumber(value);
    }
}

} // namespace
