#pragma once

// The base of the errors the program raises itself, and the one place that
// says what is thrown and what is not. Core and desktop code alike derive
// from it; it needs the standard library only. what() is the message for the
// user: UTF-8 text (core messages that quote bytes from a file may carry
// them as read; MessageTextOf on the desktop reads either). Catch sites that
// take std::runtime_error or std::exception take these as well.
//
// Expected conditions, which the user meets and can act on, are thrown as
// one of these; the command that met one catches it at its boundary, says
// so through the one error display (or on stderr, exit 1) and the program
// goes on with nothing lost:
//   - a file that is missing, cannot be read, is no regular file, is too
//     large, is protected or cannot be written, a full disk (EFileError,
//     files/EUserFileError with its kind);
//   - a text that is no chart: a file or clipboard data that does not parse
//     (ESimpleXMLError, xml/); the desktop names the file before the
//     parser's words;
//   - a listing whose statement or whole image does not fit the robot
//     (EImageError, download/);
//   - a port that is not there, does not open or went away, a listing with
//     nothing to download (EDownloadError, download/);
//   - a robot that does not answer or is unplugged, or a stop request
//     (ETransferError, download/): it ends a transfer inside the protocol and
//     comes out as the transfer's result, never as an exception.
//
// Not thrown at all: a chart that parses but is not whole (cut short, no
// element, records that make no block) loads as far as it goes with a
// TFileDamage beside it (document/FlowchartFile.h), and the listing's and
// the chart's problems are values (codegen/ProgramCheck.h).
//
// Faults are not derived from this base: a programming error is a
// std::logic_error (std::invalid_argument for a kind number or field name
// that the catalogue does not have, std::out_of_range for an index out of
// range), and running out of memory is std::bad_alloc, which the error
// display says in Chinese.

#include <stdexcept>

class EDedevavError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file that cannot be opened, read, created or written.
class EFileError : public EDedevavError {
public:
    using EDedevavError::EDedevavError;
};
