// Integer reading, the entity routines and the file operations.

#include "xml/SimpleXML.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

// Leading spaces are allowed, but trailing blanks and tabs are not. Hexadecimal takes the prefixes
// $, x, X, 0x and 0X. Sixteen hex digits wrap as a 64-bit pattern, so "$FFFFFFFFFFFFFFFF" gives
// -1, while a seventeenth digit fails. Decimal text must fit int64_t.
TEST(SimpleXMLValues, Integers) {
    const struct {
        const char* Text;
        std::optional<int64_t> Expected;
    } cases[] = {
        {"0", 0},
        {"-1", -1},
        {"+7", 7},
        {"  42", 42},
        {"007", 7},
        {"$FF", 255},
        {"x1f", 31},
        {"X1F", 31},
        {"0x10", 16},
        {"0X10", 16},
        {"-$10", -16},
        {"$FFFFFFFF", 4294967295},
        {"$FFFFFFFFFFFFFFFF", -1},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {"$10000000000000000", std::nullopt},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"-", std::nullopt},
        {"12 ", std::nullopt},
        {"\t5", std::nullopt},
        {"1.5", std::nullopt},
        {"0x", std::nullopt},
        {"$", std::nullopt},
        {"1e3", std::nullopt},
        {"- 1", std::nullopt},
    };
    // The streamed text names the case that failed, since the table shares one line of code.
    for (const auto& c : cases)
        EXPECT_EQ(SimpleXMLParseInt(c.Text), c.Expected) << '"' << c.Text << '"';
}

// Bytes from 0x80 up become two-digit uppercase hex references. The five markup characters become
// named references. Control bytes and NUL pass unchanged.
TEST(SimpleXMLEntities, Examples) {
    const struct {
        std::string Plain;
        std::string Encoded;
    } encodeCases[] = {
        {"a<b", "a&lt;b"},
        {"\"&'<>", "&quot;&amp;&apos;&lt;&gt;"},
        {"\xBF\xAA\xCA\xBC", "&#xBF;&#xAA;&#xCA;&#xBC;"}, // 开始 in GBK
        {std::string("\x01\x7F\x00", 3), std::string("\x01\x7F\x00", 3)},
    };
    // Each pair is checked both ways, so encoding is undone exactly by decoding.
    for (const auto& c : encodeCases) {
        EXPECT_EQ(EncodeEntities(c.Plain), c.Encoded);
        EXPECT_EQ(DecodeEntities(c.Encoded), c.Plain);
    }
    // Named references match in any letter case. A numeric reference decodes only when it has a
    // semicolon and a value above zero. 321 is 0x141, whose low byte 0x41 is 'A'. Everything that
    // fails to decode is copied as written.
    const struct {
        const char* Encoded;
        std::string Decoded;
    } decodeCases[] = {
        {"&AMP;&#65;&#x41;&#;x", "&AA&#;x"},
        {"&amp;#65;", "&#65;"},
        {"&Lt;&GT;&aPoS;&QUOT;", "<>'\""},
        {"&#0;&#-5;&#x;&#65", "&#0;&#-5;&#x;&#65"},
        {"&#321;", "A"}, // the low eight bits
        {"&#xzz;&nbsp;&", "&#xzz;&nbsp;&"},
        {"&#xb1;&#XEA;", "\xB1\xEA"},
    };
    for (const auto& c : decodeCases)
        EXPECT_EQ(DecodeEntities(c.Encoded), c.Decoded) << c.Encoded;
}

// Every encoded byte is below 0x80 and no '<' is left, so the output can sit inside markup;
// decoding still restores all 256 bytes.
TEST(SimpleXMLEntities, EveryByteRoundTrips) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const std::string encoded = EncodeEntities(all);
    for (char c : encoded)
        EXPECT_LT(static_cast<unsigned char>(c), 0x80);
    EXPECT_EQ(encoded.find('<'), std::string::npos);
    EXPECT_EQ(DecodeEntities(encoded), all);
}

// Each test gets its own folder under the system temp folder, named from the run's random seed and
// the test's name. The folder is removed before and after the test.
class SimpleXMLFiles : public ::testing::Test {
protected:
    void SetUp() override {
        Dir = std::filesystem::temp_directory_path() /
              ("dd_xml_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything left by an earlier run with the same seed and name.
        std::filesystem::remove_all(Dir);
        std::filesystem::create_directories(Dir);
    }
    void TearDown() override { std::filesystem::remove_all(Dir); }

    static std::string Slurp(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Returns the message of an EFileError, or "(no error)" when none is thrown. Any other
    // exception leaves the helper.
    static std::string FileErrorOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const EFileError& e) {
            return e.what();
        }
        return "(no error)";
    }

    std::filesystem::path Dir;
};

// The old file is filled with 1000 bytes, more than the document's text, so an exact match shows
// that the write truncated it.
TEST_F(SimpleXMLFiles, WriteTruncatesAndReadsBack) {
    const std::string path = (Dir / "chart.rer").string();
    {
        std::ofstream old(path, std::ios::binary);
        old << std::string(1000, 'x');
    }
    TSimpleXML doc;
    doc.RootElem()->Rename("VAZIREZA");
    doc.RootElem()->Children().AddNamed("record").Children().AddText("sub", "\xD7\xD3");
    doc.WriteFile(path);
    EXPECT_EQ(Slurp(path), doc.WriteText());

    TSimpleXML loaded;
    loaded.ReadFile(path);
    EXPECT_EQ(loaded.WriteText(), doc.WriteText());
}

TEST_F(SimpleXMLFiles, AChineseNameIsWrittenAndReadUnderThatName) {
    // Names are UTF-8; on Windows they must not pass through the ANSI code page.
    const std::filesystem::path file = Dir / std::u8string(u8"流程图 一.rer");
    const std::u8string name = file.u8string();
    const std::string path(name.begin(), name.end());
    TSimpleXML doc;
    doc.RootElem()->Rename("VAZIREZA");
    doc.WriteFile(path);
    EXPECT_EQ(Slurp(file), doc.WriteText());
    TSimpleXML loaded;
    loaded.ReadFile(path);
    EXPECT_EQ(loaded.WriteText(), doc.WriteText());
}

// A folder gets the same "Is a directory" wording for both reading and writing. A write where the
// file did not exist yet says "create" rather than "open".
TEST_F(SimpleXMLFiles, ErrorsNameTheFileAndTheReason) {
    TSimpleXML doc;
    const std::string missing = (Dir / "missing.rer").string();
    const std::string noFolder = (Dir / "no" / "such.rer").string();
    const std::string folder = Dir.string();
    EXPECT_EQ(FileErrorOf([&] { doc.ReadFile(missing); }),
              "Cannot open file \"" + missing + "\". No such file or directory");
    EXPECT_EQ(FileErrorOf([&] { doc.ReadFile(folder); }),
              "Cannot open file \"" + folder + "\". Is a directory");
    EXPECT_EQ(FileErrorOf([&] { doc.WriteFile(noFolder); }),
              "Cannot create file \"" + noFolder + "\". No such file or directory");
    EXPECT_EQ(FileErrorOf([&] { doc.WriteFile(folder); }),
              "Cannot open file \"" + folder + "\". Is a directory");
}

TEST_F(SimpleXMLFiles, FailedWriteIsReported) {
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full on this system (Windows has no always-full device): "
                        "a full disk is tested where one can be had";
    TSimpleXML doc;
    doc.RootElem()->Rename("VAZIREZA");
    // On /dev/full the error can show up in fwrite or only when fclose flushes the buffer; both
    // are reported as "Cannot write".
    EXPECT_EQ(FileErrorOf([&] { doc.WriteFile("/dev/full"); }),
              "Cannot write file \"/dev/full\". No space left on device");
}

// The text does not start with '<', so the parser's own error type reaches the caller unchanged
// rather than being turned into a file error.
TEST_F(SimpleXMLFiles, ParseErrorOfAFilePassesThrough) {
    const std::string path = (Dir / "bad.rer").string();
    {
        std::ofstream bad(path, std::ios::binary);
        bad << "garbage";
    }
    TSimpleXML doc;
    EXPECT_THROW(doc.ReadFile(path), ESimpleXMLError);
}

} // namespace
