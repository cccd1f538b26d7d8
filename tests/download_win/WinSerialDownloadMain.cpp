// One download through the Win32 port layer:
//   win_serial_download PORT SIZE
// sends an image of SIZE bytes (the transfer tests' pattern) to the robot on
// PORT and prints "result CODE seconds S": CODE is the transfer's reason
// ("ok" for a download that succeeded), S the time it took. Exits 0 when
// the download ran, whatever its result; 2 when the port did not open.

#include "download/TransferProtocol.h"
#include "tests/download_win/WinTransferPort.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PORT SIZE\n", argv[0]);
        return 2;
    }
    const std::string name = argv[1];
    const std::size_t size = std::size_t(std::strtoul(argv[2], nullptr, 10));
    std::vector<std::uint8_t> image(size);
    for (std::size_t i = 0; i < size; ++i)
        image[i] = std::uint8_t(i * 7 + 3);
    try {
        TWinTransferPort port(std::wstring(name.begin(), name.end()));
        const std::atomic<bool> stop{false};
        TTransferProtocol protocol(port, port.Received, stop);
        const auto start = std::chrono::steady_clock::now();
        const TTransferResult result = protocol.Run(image, {});
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        std::printf("result %s seconds %.3f packets %zu detail %s\n",
                    result.Reason == TTransferReason::None
                        ? "ok"
                        : std::string(ReasonCode(result.Reason)).c_str(),
                    took.count(),
                    result.Progress.PacketsDone, result.Detail.c_str());
        return 0;
    } catch (const EWinSerialError& e) {
        std::fprintf(stderr, "cannot open %s: %s\n", name.c_str(), e.what());
        return 2;
    }
}
