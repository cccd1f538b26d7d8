#pragma once

// A download-window or serial-port failure with the message the user sees.
// what() holds the same message in UTF-8.

#include "errors/Error.h"

#include <QString>

class EDownloadError : public EDedevavError {
public:
    explicit EDownloadError(const QString& message)
        : EDedevavError(message.toStdString()), Text(message) {}
    QString Message() const { return Text; }

private:
    QString Text;
};
