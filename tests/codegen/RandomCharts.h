#pragma once

// Random charts for property tests: blocks of every kind whose parameters
// are random texts, hostile ones included, from a seeded generator so that a
// failure names a chart that can be made again.

#include "CodegenTestSupport.h"
#include "xml/SimpleXML.h"

#include <random>
#include <string>

namespace codegen_test {

// Texts for free-text fields: names the chart may define, statements and
// conditions of every kind, references the compile resolves, melodies, and
// text meant to break things.
inline const char* const Texts[] = {
    "L1", "L2", "l1", "L1 X", "S1", "", " ", "A", "A=1", "A=B+1", "B=(1", "A=99999", "A=-32768",
    "FD 10", "FD", "GOTO 20", "GOTO 99999", "GOTO label: L1", "GOTO label: L1 X", "A=label: L1",
    "GOSUB sub: S1", "sub: S1", "label: L2", "IF A THEN 20", "IF A>1 THEN label: L1", "PRINT X",
    "NEXT", "NEXT A", "FOR A=1 TO 3", "FOR 1=1 TO 3", "RETURN", "END", "A=PC0", "A=PCX", "A=ADC9",
    "A=ADC", "A=PINE", "A=1/0", "1A2B", "12", "ZZ", "0", "\"", "A=\"1\"", "\x1B]0;t\x07\x1B[2J",
    "A\r\nB", "A\rB", "\xC7\xB0\xBD\xF8", "\xFF", "\xC7", "A=1 THEN 5", "1 THEN 5 OR 1", "(((((",
    "A>1 AND", "NOT", "A=--1", "KEY 3", "LET A=2", "A =  1", "a=b", "DDRE 1", "PORTA 300",
    "SERVOE 1,2,3,4,5", "MOTOR 1", "VOICEX", "THEN", "label: ", "sub: ", "REM x", "\t", "A=1\t",
};

// Texts for integer fields: what the dialogs store, the ends of the robot's
// numbers and beyond, and what no dialog stores.
inline const char* const Numbers[] = {
    "0", "1", "2", "3", "4", "5", "6", "7", "25", "26", "-1", "-66", "40", "255", "256", "999",
    "32767", "32768", "-32768", "-32769", "99999", "99999999999", "2147483647", "-2147483648",
    "0100", "", "abc", " 12", "1e5", "+3", "0x10", "A", "1 2", "-", "1,2", "A+1", "(1)",
};

// What a pupil types: names the chart defines, statements and conditions
// that read.
inline const char* const Typed[] = {"L1", "L2", "S1", "A=1", "A=B+1", "A>1", "PC0=1", "1A2B", "PRINT A"};

inline std::string RandomText(std::mt19937& random) {
    const int choice = std::uniform_int_distribution<int>(0, 9)(random);
    if (choice < 5)
        return Typed[std::uniform_int_distribution<std::size_t>(0, std::size(Typed) - 1)(random)];
    if (choice < 9)
        return Texts[std::uniform_int_distribution<std::size_t>(0, std::size(Texts) - 1)(random)];
    // A few bytes of everything a statement is made of, and some it is not.
    static const std::string Alphabet = "AZaz09 +-*/()=<>,:\"'\t\x80\xC7\xB0$_.&";
    std::string text;
    const int length = std::uniform_int_distribution<int>(0, 12)(random);
    for (int i = 0; i < length; ++i)
        text += Alphabet[std::uniform_int_distribution<std::size_t>(0, Alphabet.size() - 1)(random)];
    return text;
}

inline std::string RandomNumber(std::mt19937& random) {
    const int choice = std::uniform_int_distribution<int>(0, 9)(random);
    if (choice < 5) // what the dialogs store: modes, variables, ports, counts
        return std::to_string(std::uniform_int_distribution<int>(0, 7)(random));
    if (choice < 7)
        return std::to_string(std::uniform_int_distribution<int>(-300, 300)(random));
    return Numbers[std::uniform_int_distribution<std::size_t>(0, std::size(Numbers) - 1)(random)];
}

inline TListingBlock RandomBlock(std::mt19937& random) {
    const TBlockKind* kind = nullptr;
    while (!kind || !kind->HasRecord())
        kind = FindBlockKind(std::uniform_int_distribution<int>(FirstBlockKind, LastBlockKind)(random));
    TFields fields;
    for (const TRecordField& field : kind->Fields) {
        std::string value;
        switch (field.Type) {
        case TFieldType::Integer:
            value = RandomNumber(random);
            break;
        case TFieldType::Boolean:
            value = std::uniform_int_distribution<int>(0, 1)(random) ? "-1" : "0";
            break;
        case TFieldType::EscapedText:
        case TFieldType::PlainText:
            value = RandomText(random);
            break;
        }
        fields.emplace_back(std::string(field.Name), EncodeEntities(value));
    }
    return Block(kind->Kind, fields);
}

} // namespace codegen_test
