#pragma once

// A small JSON reader and the pieces a writer needs, for the scene file.
// The reader takes RFC 8259 JSON in UTF-8 (a byte order mark before it is
// skipped): strings with every escape, \uXXXX and surrogate pairs made
// UTF-8; invalid UTF-8, a lone surrogate, a control character in a string,
// a duplicate key, a number out of double's range and nesting deeper than
// JsonMaxDepth are refused, with the line and column (1-based, counted in
// characters) and the reason in Chinese.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int JsonMaxDepth = 64;

struct TJsonMember;

struct TJsonValue {
    enum class TKind { Null, Bool, Number, String, Array, Object };
    TKind Kind = TKind::Null;
    bool Bool = false;
    double Number = 0;
    std::string String; // UTF-8
    std::vector<TJsonValue> Items;
    // In the order of the text; no key twice.
    std::vector<TJsonMember> Members;
    // Where the value starts in the text.
    int Line = 1;
    int Column = 1;

    bool IsNull() const { return Kind == TKind::Null; }
    bool IsNumber() const { return Kind == TKind::Number; }
    bool IsString() const { return Kind == TKind::String; }
    bool IsArray() const { return Kind == TKind::Array; }
    bool IsObject() const { return Kind == TKind::Object; }
    // A number with no fraction.
    bool IsInteger() const;
    // A number with no fraction within int's range; false otherwise.
    bool AsInt(int& value) const;
    // The member of an object with this key; nullptr when there is none or
    // this is no object.
    const TJsonValue* Find(std::string_view key) const;
};

struct TJsonMember {
    std::string Key;
    TJsonValue Value;
};

// Reads one JSON value that fills the text (white space around it allowed).
// False with `error` ("第 3 行第 7 列：…") when the text is no JSON.
bool ParseJson(std::string_view text, TJsonValue& value, std::string& error);

// A string as JSON text with its quotes: '"', '\' and control characters
// escaped, everything else (UTF-8 included) as it is.
std::string JsonQuote(std::string_view text);

// A finite number as JSON text with the fewest digits that read back to it
// exactly: plain digits from 1e-6 to 1e15 (1000000, 0.25), an exponent
// beyond (1e+21, 1e-07), integers without ".0", never "-0"; "null" for NaN
// and infinity, which JSON has no word for.
std::string JsonNumber(double value);
