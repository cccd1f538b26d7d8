#pragma once

// The command-line front end: the same executable, started with a command,
// compiles a chart, builds a program image or downloads a listing without a
// window and ends with an exit code (0 success, 1 failure, 2 bad arguments).
// Messages go to stderr in UTF-8; the compile's listing goes to stdout as GBK.

#include <QString>

#include <exception>
#include <optional>
#include <utility>

// Thrown for arguments that make no command (exit 2); the message precedes
// the usage. The commands' own units throw it too, for an argument that only
// a file named in another one shows to be wrong.
class EUsageError : public std::exception {
public:
    explicit EUsageError(QString message) : Message(std::move(message)) {}
    const char* what() const noexcept override { return "usage"; }
    QString Message;
};

// Runs the command named by the arguments, or returns nothing when they name
// none: no arguments, or a chart to open in the editor. Must be called before
// any application object exists.
std::optional<int> RunCommandLine(int argc, char* argv[]);
