#pragma once

#include "ERegistryException.h"
#include "RegKey.h"

#include <memory>

// The registry files of a Wine prefix (system.reg, user.reg, userdef.reg),
// which begin with "WINE REGISTRY Version 2".
namespace WineRegFormat {

// Whether the bytes begin as such a file does.
bool IsWineFile(QByteArrayView bytes);

// Reads a whole file. Its keys lie below the root key that its
// ";; All keys relative to" line names: "\\Machine" is HKEY_LOCAL_MACHINE,
// "\\User\\<id>" HKEY_CURRENT_USER; the returned tree holds that root key as
// its only subkey (the tree is empty for a file without keys). Texts, which
// Wine keeps in UTF-16, come out as UTF-8. A line it cannot read raises
// ERegistryFileError with fileName and the line's number.
std::unique_ptr<RegKey> Read(const QByteArray &bytes, const QString &fileName);

} // namespace WineRegFormat
