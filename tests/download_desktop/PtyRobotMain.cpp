// A robot emulator on a pseudo-terminal for trying the program by hand and
// for the screenshot script: prints the device to open, answers one download
// as the robot would, and ends when its standard input closes.
//   pty_robot [--silent] [--ack-delay MS]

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
        } else {
            std::fprintf(stderr, "usage: %s [--silent] [--ack-delay MS]\n", argv[0]);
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
    std::fprintf(stderr, "robot: %s, %zu image bytes\n", log.Completed ? "completed" : "not completed",
                 log.Image.size());
    return 0;
}
