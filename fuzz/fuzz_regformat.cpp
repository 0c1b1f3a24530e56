// libFuzzer target for the store file reader: any input is either rejected
// with ERegistryFileError or read into a tree that writes out and reads
// back to the same file.
#include "RegFormat.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const AnsiString root = "HKEY_LOCAL_MACHINE";
    std::unique_ptr<RegKey> tree;
    try {
        tree = RegFormat::Read(bytes, QStringLiteral("fuzz.reg"), root);
    } catch (const ERegistryFileError &e) {
        if (e.Line() < 1)
            std::abort();
        return 0;
    }
    const QByteArray written = RegFormat::Write(*tree, root);
    const auto again = RegFormat::Read(written, QStringLiteral("fuzz.reg"), root);
    if (!again->SameAs(*tree) || RegFormat::Write(*again, root) != written)
        std::abort();
    return 0;
}
