// The recovery folder's readers on any bytes: the chart's name (.info), the
// lock's owner (.lock) and the file names. Properties: nothing they accept
// holds a byte the window could not show, a name is taken whole or not at
// all, and an owner written back in the lock's own form reads the same.

#include "document/RecoveryFiles.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

bool HasControlByte(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    if (const std::optional<std::string> name = ParseRecoveryOriginalName(input)) {
        if (*name != input)
            Fail("a name was taken other than it was written");
        if (name->size() > MaxRecoveryOriginalName || HasControlByte(*name))
            Fail("a name that cannot be shown was taken");
    }

    if (const std::optional<TRecoveryLockOwner> owner = ParseRecoveryLockOwner(input)) {
        if (owner->Pid <= 0)
            Fail("an owner without a process was taken");
        if (HasControlByte(owner->Host) || HasControlByte(owner->Application) ||
            owner->Host.size() > 255 || owner->Application.size() > 255)
            Fail("an owner's name that cannot be shown was taken");
        // Both names are text a name file may hold as well.
        if (!ParseRecoveryOriginalName(owner->Host) || !ParseRecoveryOriginalName(owner->Application))
            Fail("an owner's name is not UTF-8");
        const std::string again =
            std::to_string(owner->Pid) + "\n" + owner->Application + "\n" + owner->Host + "\n";
        const std::optional<TRecoveryLockOwner> reread = ParseRecoveryLockOwner(again);
        if (!reread || reread->Pid != owner->Pid || reread->Application != owner->Application ||
            reread->Host != owner->Host)
            Fail("an owner written back reads otherwise");
    }

    const TRecoveryFileName file = ClassifyRecoveryFileName(input);
    if ((file.Kind == TRecoveryFileKind::None) != file.Base.empty())
        Fail("a file name's kind and name disagree");
    if (file.Kind != TRecoveryFileKind::None) {
        if (file.Base.size() != 42 || input.find(file.Base) > 1 ||
            input.find('/') != std::string_view::npos)
            Fail("a name that is not the program's own was taken");
        // The recovery's own three files are named from the same base.
        for (const char* suffix : {".rer", ".info", ".lock"})
            if (ClassifyRecoveryFileName(file.Base + suffix).Base != file.Base)
                Fail("a recovery's files do not share its name");
    }
    return 0;
}
