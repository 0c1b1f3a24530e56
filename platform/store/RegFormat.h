#pragma once

#include "ERegistryException.h"
#include "RegKey.h"

#include <QIODevice>

#include <memory>
#include <optional>

// The registry export format, as regedit writes and reads it.
namespace RegFormat {

// Reads a whole file whose keys all lie below the root key named rootName
// (e.g. "HKEY_LOCAL_MACHINE"). Accepts "REGEDIT4" files in UTF-8 and
// "Windows Registry Editor Version 5.00" files in UTF-16LE with a byte-order
// mark (or in UTF-8); LF, CR LF or CR line endings; hex continuations; ";"
// comments; blank lines; "[-key]" and "name"=- deletions. A line it cannot
// read raises ERegistryFileError with fileName and the line's number.
// Keys at and below the path leaveOut (names below the root) are skipped
// unread, as a caller about to delete that key needs nothing of them;
// leftOut tells whether there were any.
// With an empty rootName, keys may lie below any root key: each root key
// read becomes a subkey of the returned tree's top (as for a regedit export
// of several root keys).
std::unique_ptr<RegKey> Read(QIODevice &in, const QString &fileName, const AnsiString &rootName,
                             const QList<AnsiString> &leaveOut = {}, bool *leftOut = nullptr);
// The same, from a whole file's bytes.
std::unique_ptr<RegKey> Read(const QByteArray &bytes, const QString &fileName,
                             const AnsiString &rootName, const QList<AnsiString> &leaveOut = {},
                             bool *leftOut = nullptr);

// Writes the tree as a "REGEDIT4" file in UTF-8 to the device, a block at a
// time; false when the device fails. A text that is not a plain line of
// UTF-8 is written in hex(1) form so that it reads back byte for byte.
bool Write(const RegKey &root, const AnsiString &rootName, QIODevice &out);
// The same file, whole, in memory.
QByteArray Write(const RegKey &root, const AnsiString &rootName);

// Whether a key or value name can be written to a file and read back.
bool IsWritableName(const AnsiString &name);

// Writes all the bytes, however many calls the device takes for them (a
// file near a full disk takes part of a large block, then fails with the
// system's reason); false when the device fails.
bool WriteAll(QIODevice &out, QByteArrayView bytes);

// The value of one hex digit; -1 for any other character.
int HexDigit(char c);
// A dword of 1 to 8 hex digits as its 4 bytes, least significant first.
// Nothing when the digits are not such a number.
std::optional<QByteArray> DwordBytes(QByteArrayView digits);
// Comma-separated bytes of one or two hex digits, as the registry's hex
// values are written; spaces around them and a comma after the last one
// (before a joined continuation) are allowed. Nothing when the list is not
// such a list.
std::optional<QByteArray> HexBytes(QByteArrayView list);

} // namespace RegFormat
