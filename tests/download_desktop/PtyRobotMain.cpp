// A robot emulator on a pseudo-terminal for trying the program by hand and
// for the screenshot script: prints the device to open, answers one download
// as the robot would, and ends when its standard input closes.
//   pty_robot [--silent] [--ack-delay MS] [--hang-up-after BYTES]
// --hang-up-after closes the pseudo-terminal after that many bytes, as a
// robot unplugged in the middle of a download. At the end it prints on
// standard error whether the download completed, the image bytes it got and
// the time it took to reply (the part of the download's floor that is its).

#include "tests/download_desktop/PtyRobot.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

int main(int argc, char** argv) {
    TRobotScript script;
    script.IdleLimit = std::chrono::hours(24); // waits for the user
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--silent") == 0) {
            script.Silent = true;
        } else if (std::strcmp(argv[i], "--ack-delay") == 0 && i + 1 < argc) {
            script.DataAckDelay = std::chrono::milliseconds(std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--hang-up-after") == 0 && i + 1 < argc) {
            script.HangUpAfterBytes = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--silent] [--ack-delay MS] [--hang-up-after BYTES]\n",
                         argv[0]);
            return 2;
        }
    }
    TPtyRobot robot(script);
    std::cout << robot.DevicePath().toStdString() << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    robot.Finish();
    const TRobotLog& log = robot.Log();
    std::fprintf(stderr, "robot: %s, %zu image bytes, replies %.1f ms\n",
                 log.Completed ? "completed" : "not completed", log.Image.size(),
                 std::chrono::duration<double, std::milli>(log.ReplyTime).count());
    return 0;
}
