/*
 * Checks the Win32 port layer without any robot attached. It tests how COM names map to port
 * numbers and device paths, and that the listed ports are real COM ports in ascending order. It
 * also tests that Open rejects each wrong target with its own error kind, and how a port that was
 * never opened behaves.
 */
#include "download/WinSerialPort.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

TEST(WinSerialNames, PortNumbersAndPaths) {
    const struct {
        const wchar_t* Name;
        int Number;
        const wchar_t* Path;
    } cases[] = {
        {L"COM1", 1, L"\\\\.\\COM1"},      {L"com8", 8, L"\\\\.\\COM8"},
        {L"COM12", 12, L"\\\\.\\COM12"},   {L"\\\\.\\COM3", 3, L"\\\\.\\COM3"},
        {L"COM255", 255, L"\\\\.\\COM255"}, {L"COM256", 0, L"COM256"},
        {L"COM0", 0, L"COM0"},              {L"COM01", 0, L"COM01"},
        {L"COM", 0, L"COM"},                {L"COM1x", 0, L"COM1x"},
        {L"LPT1", 0, L"LPT1"},              {L"C:\\robot.bin", 0, L"C:\\robot.bin"},
        {L"", 0, L""},
    };
    for (const auto& c : cases) {
        const std::wstring name = c.Name;
        EXPECT_EQ(WinComPortNumber(name), c.Number) << std::string(name.begin(), name.end());
        EXPECT_EQ(WinSerialPath(name), c.Path) << std::string(name.begin(), name.end());
    }
}

TEST(WinSerialNames, PortsPresentAreComPortsInOrder) {
    const std::vector<std::wstring> ports = WinSerialPortsPresent();
    for (std::size_t i = 0; i < ports.size(); ++i) {
        EXPECT_NE(WinComPortNumber(ports[i]), 0);
        if (i > 0) {
            // Strictly ascending numbers also mean no port is listed twice. An empty list passes.
            EXPECT_LT(WinComPortNumber(ports[i - 1]), WinComPortNumber(ports[i]));
        }
    }
}

// If Open succeeds, this records a failure and returns Failed, so the caller's expected kind does
// not match either.
EWinSerialError::TKind OpenFailure(const std::wstring& name) {
    TWinSerialPort port;
    try {
        port.Open(name, TWinSerialLine{}, [](const std::uint8_t*, std::size_t) {});
    } catch (const EWinSerialError& e) {
        EXPECT_FALSE(port.IsOpen());
        EXPECT_STRNE(e.what(), "");
        return e.Kind;
    }
    ADD_FAILURE() << "opened";
    return EWinSerialError::TKind::Failed;
}

TEST(WinSerialPort, RefusesWhatIsNoSerialPort) {
    const auto file = std::filesystem::temp_directory_path() / L"dd_win_serial_file.bin";
    // The file must exist so that Open reaches it and rejects it as not serial, rather than as not
    // found.
    std::ofstream(file) << "x";
    using K = EWinSerialError::TKind;
    // No port of that number; a file; a device that is no serial port.
    EXPECT_EQ(OpenFailure(L"COM199"), K::NotFound);
    EXPECT_EQ(OpenFailure(file.wstring()), K::NotSerial);
    EXPECT_EQ(OpenFailure(L"NUL"), K::NotSerial);
    std::filesystem::remove(file);
}

TEST(WinSerialPort, UnopenedPortRefusesWritesAndIsQuiet) {
    TWinSerialPort port;
    const std::uint8_t byte = 0x5A;
    // Only Write and PendingOutput throw on an unopened port. The remaining calls below must
    // return without throwing.
    EXPECT_THROW(port.Write(&byte, 1), EWinSerialError);
    EXPECT_THROW(port.PendingOutput(), EWinSerialError);
    EXPECT_EQ(port.PendingInput(), 0);
    EXPECT_FALSE(port.Gone());
    port.AwaitOutput(std::chrono::milliseconds(0));
    port.DiscardInput();
    port.DiscardOutput();
    port.Close();
}

} // namespace
