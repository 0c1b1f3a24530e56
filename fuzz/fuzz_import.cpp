// libFuzzer target for the readers of `--import`: a regedit export of any
// root keys, or a Wine prefix's registry file. Any input is either rejected
// with ERegistryFileError at a line, or read into a tree no deeper than a
// registry's keys may lie.
#include "RegFormat.h"
#include "WineRegFormat.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// The levels below the tree's top: its root keys, then their subkeys.
int Depth(const RegKey &key) {
    int deepest = 0;
    for (const auto &child : key.Children())
        deepest = std::max(deepest, 1 + Depth(*child));
    return deepest;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    std::unique_ptr<RegKey> tree;
    try {
        tree = WineRegFormat::IsWineFile(bytes) ? WineRegFormat::Read(bytes, QStringLiteral("fuzz.reg"))
                                                : RegFormat::Read(bytes, QStringLiteral("fuzz.reg"), {});
    } catch (const ERegistryFileError &e) {
        if (e.Line() < 1)
            std::abort();
        return 0;
    }
    // The root key, and at most MaxKeyDepth levels below it.
    if (Depth(*tree) > MaxKeyDepth + 1)
        std::abort();
    return 0;
}
