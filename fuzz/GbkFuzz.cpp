// GBK decoding and encoding, the one place where text crosses between bytes
// and the toolkit's strings.
//
// Properties:
//   - any bytes decode, and the decoded text encodes back to exactly those
//     bytes (invalid and cut-off GBK included), with nothing unrepresentable
//     in it;
//   - any UTF-16 text either encodes, and its bytes then survive the round
//     trip above, or is refused at an index inside it;
//   - an error message's bytes always become text.

#include "FuzzFail.h"

#include "gbk/GbkText.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t MaxInput = 4096;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > MaxInput)
        return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const QString decoded = GbkDecode(bytes);
    const std::optional<std::string> encoded = GbkEncode(decoded);
    FuzzExpect(encoded.has_value(), "decoded text does not encode");
    FuzzExpect(*encoded == bytes, "decoding then encoding changed the bytes");
    FuzzExpect(GbkFirstUnrepresentable(decoded) == -1,
               "decoded text holds an unrepresentable character");

    // The same bytes as UTF-16 code units, little-endian.
    QString text;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        text.append(QChar(char16_t(data[i] | data[i + 1] << 8)));
    qsizetype bad = -2;
    const std::optional<std::string> textBytes = GbkEncode(text, &bad);
    if (textBytes) {
        FuzzExpect(bad == -2, "a text that encodes reported a bad index");
        FuzzExpect(GbkEncode(GbkDecode(*textBytes)) == textBytes,
                   "encoded text does not survive decoding and encoding");
    } else {
        FuzzExpect(bad >= 0 && bad < text.size(),
                   "a refused text without the index of its culprit");
        FuzzExpect(GbkFirstUnrepresentable(text) == bad, "two answers to the first culprit");
    }

    (void)MessageTextOf(bytes);
    return 0;
}
