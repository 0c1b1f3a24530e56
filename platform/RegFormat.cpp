/*
 * Turns the text of a registry export into a tree of RegKey objects and writes such a tree back as
 * text. Read hands the bytes to a Reader, which splits them into lines, checks the header and
 * passes key lines to KeyLine and value lines to ValueLine; FKey ties a value to the key line
 * above it. Bad syntax ends the reading with an ERegistryFileError, so no half-read tree is
 * returned. Write walks the tree recursively, parents before children, and picks for each value a
 * form that ValueLine turns back into the same type and bytes.
 */
#include "RegFormat.h"

#include <QStringDecoder>

namespace {

const QByteArray Regedit4 = "REGEDIT4";
const QByteArray Regedit5 = "Windows Registry Editor Version 5.00";

// Bytes of 0x80 and up do not count as control characters, since they are parts of UTF-8
// characters.
bool IsControl(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

// Serves for one file: FUnicodeHex and FLeftOut are set while reading but never set back, and a
// UTF-16 file is appended to FText.
class Reader {
public:
    Reader(const QString &fileName, const AnsiString &rootName, const QList<AnsiString> &leaveOut)
        : FFileName(fileName), FRootName(rootName) {
        // Folded once here, so that IsLeftOut has to fold only the names from the file.
        for (const AnsiString &name : leaveOut)
            FLeaveOut.append(RegKey::Fold(name));
    }

    std::unique_ptr<RegKey> Read(const QByteArray &bytes);
    bool LeftOut() const { return FLeftOut; }

private:
    [[noreturn]] void Fail(const QString &reason) const {
        throw ERegistryFileError(FFileName, FLine, reason);
    }
    // Fills FText and returns its lines, as views into it.
    QList<QByteArrayView> Lines(const QByteArray &bytes);
    void KeyLine(const QByteArray &line);
    bool IsLeftOut(const QList<QByteArray> &names) const;
    void SkipToNextKey();
    void ValueLine(QByteArray line);
    AnsiString QuotedText(const QByteArray &line, qsizetype &pos, const char *what) const;
    QByteArray HexBytes(const QByteArray &list) const;
    static void SkipSpaces(const QByteArray &s, qsizetype &pos);

    QString FFileName;
    AnsiString FRootName;
    // Counts from 1 and is the line that Fail reports, so it must be right before anything that
    // can fail.
    int FLine = 0;
    // Set by the version 5.00 header; ValueLine then decodes texts in hex form from UTF-16LE.
    bool FUnicodeHex = false;
    std::unique_ptr<RegKey> FRoot;
    // Points into the tree that FRoot owns. Null before the first key line and while values are
    // being ignored; FInDeletedKey tells these two cases apart.
    RegKey *FKey = nullptr;
    bool FInDeletedKey = false;
    // Holds the bytes that the views in FLines point into, so it must stay unchanged while lines
    // are read.
    QByteArray FText;
    QList<QByteArrayView> FLines;
    // Index in FLines of the line being read. ValueLine and SkipToNextKey move it on too, and the
    // loop in Read continues from where they leave it.
    qsizetype FIndex = 0;
    QList<QByteArray> FLeaveOut;
    bool FLeftOut = false;
};

// Splits the file into lines of UTF-8, decoding a UTF-16LE file first.
QList<QByteArrayView> Reader::Lines(const QByteArray &bytes) {
    QByteArray &text = FText;
    if (bytes.startsWith("\xFF\xFE")) {
        FLine = 1;
        if (bytes.size() % 2 != 0)
            Fail(QStringLiteral("the file ends in the middle of a UTF-16 character"));
        // Decode line by line so that a bad character is reported on its line.
        const auto *units = reinterpret_cast<const char16_t *>(bytes.constData() + 2);
        const qsizetype count = (bytes.size() - 2) / 2;
        qsizetype start = 0;
        // Runs one step past the last unit, so that a last line without a line break is decoded as
        // well.
        for (qsizetype i = 0; i <= count; ++i) {
            const bool end = i == count;
            if (!end && units[i] != u'\n' && units[i] != u'\r')
                continue;
            // A new decoder for each line keeps an error from carrying over. Stateless makes half
            // a surrogate pair at the line's end an error instead of something held back for a
            // next call.
            QStringDecoder decoder(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
            const QString part =
                decoder(QByteArrayView(bytes.constData() + 2 + start * 2, (i - start) * 2));
            if (decoder.hasError())
                Fail(QStringLiteral("the line is not valid UTF-16"));
            text += part.toUtf8();
            if (!end) {
                text += static_cast<char>(units[i]);
                // A CR directly before an LF is not counted, so "\r\n" moves the number on by one,
                // at the LF, just as the splitting below makes one line of it.
                if (units[i] == u'\n' ||
                    (units[i] == u'\r' && !(i + 1 < count && units[i + 1] == u'\n')))
                    ++FLine;
            }
            start = i + 1;
        }
    } else if (bytes.startsWith("\xEF\xBB\xBF")) {
        text = bytes.mid(3);
    } else {
        text = bytes;
    }
    QList<QByteArrayView> lines;
    // Read through a pointer: indexing the (non-const) array would check
    // for sharing at every byte.
    const char *const data = text.constData();
    const qsizetype size = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (data[i] != '\n' && data[i] != '\r')
            continue;
        lines.append(QByteArrayView(data + start, i - start));
        if (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // Text after the last line break is a line of its own; a file that ends in a line break gets
    // no extra empty line.
    if (start < size)
        lines.append(QByteArrayView(data + start, size - start));
    return lines;
}

std::unique_ptr<RegKey> Reader::Read(const QByteArray &bytes) {
    FRoot = std::make_unique<RegKey>(FRootName);
    FLines = Lines(bytes);
    // Decoding UTF-16 has moved FLine through the whole file, so it goes back to the header's
    // line.
    FLine = 1;
    const QByteArrayView header = FLines.isEmpty() ? QByteArrayView() : FLines.first().trimmed();
    if (header == Regedit5)
        FUnicodeHex = true;
    else if (header != Regedit4)
        Fail(QStringLiteral("not a registry file: the first line must be \"REGEDIT4\" or "
                            "\"Windows Registry Editor Version 5.00\""));
    for (FIndex = 1; FIndex < FLines.size(); ++FIndex) {
        FLine = static_cast<int>(FIndex) + 1;
        // Each line is copied only while it is read, so that the copies do
        // not stay between the values in memory.
        const QByteArray line = FLines[FIndex].trimmed().toByteArray();
        if (line.isEmpty() || line.startsWith(';'))
            continue;
        if (line.startsWith('['))
            KeyLine(line);
        else if (line.startsWith('"') || line.startsWith('@'))
            ValueLine(line);
        else
            Fail(QStringLiteral("neither a key, a value nor a comment"));
    }
    // FRoot is a member, so it needs the explicit move to hand the tree to the caller.
    return std::move(FRoot);
}

void Reader::KeyLine(const QByteArray &line) {
    if (!line.endsWith(']'))
        Fail(QStringLiteral("a key line must end with \"]\""));
    QByteArray path = line.mid(1, line.size() - 2);
    const bool remove = path.startsWith('-');
    if (remove)
        path.remove(0, 1);
    const QList<QByteArray> names = path.split('\\');
    // Past this check the first name is known to be the root's, so the code below looks only at
    // the names from index 1 on.
    if (RegKey::Fold(names.first()) != RegKey::Fold(FRootName))
        Fail(QStringLiteral("the key lies outside %1").arg(QString::fromUtf8(FRootName)));
    // Only lines that add a key are left out; a deletion line for the same key still takes effect.
    if (!remove && IsLeftOut(names)) {
        FLeftOut = true;
        FKey = nullptr;
        FInDeletedKey = true;
        SkipToNextKey();
        return;
    }
    RegKey *key = FRoot.get();
    for (qsizetype i = 1; i < names.size(); ++i) {
        if (names[i].isEmpty())
            Fail(QStringLiteral("the key path has an empty name"));
        if (remove && i == names.size() - 1) {
            key->RemoveChild(names[i]);
            break;
        }
        // Deleting looks parents up without creating them, and a missing one ends the walk with
        // nothing to delete. For "[-Root\A\B]", step 1 finds A and step 2, the last name, removes
        // B from it.
        key = remove ? key->Child(names[i]) : key->AddChild(names[i]);
        if (!key)
            break;
    }
    if (remove && names.size() == 1)
        Fail(QStringLiteral("the root key cannot be deleted"));
    // Values after a deleted key's line are ignored, as regedit does.
    FInDeletedKey = remove;
    // Must not keep its old value after a deletion, as the key it pointed to may have been inside
    // the removed one.
    FKey = remove ? nullptr : key;
}

// Whether the key (its names after the root's) lies at or below the key
// that the caller is about to delete.
bool Reader::IsLeftOut(const QList<QByteArray> &names) const {
    // With two names to leave out, a path needs at least two names after the root: "Root\A" is
    // kept when "A\B" is left out, while "Root\A\B\C" is dropped with it.
    if (FLeaveOut.isEmpty() || names.size() - 1 < FLeaveOut.size())
        return false;
    for (qsizetype i = 0; i < FLeaveOut.size(); ++i) {
        if (RegKey::Fold(names[i + 1]) != FLeaveOut[i])
            return false;
    }
    return true;
}

// A key that is left out is not read: its values, and the continuation
// lines of their hex data, never begin with "[", the next key line does.
void Reader::SkipToNextKey() {
    // Stops on the line before the next key line, because the loop in Read steps forward once
    // more. The lines passed over are not checked for errors.
    while (FIndex + 1 < FLines.size() && !FLines[FIndex + 1].trimmed().startsWith('['))
        ++FIndex;
}

void Reader::SkipSpaces(const QByteArray &s, qsizetype &pos) {
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t'))
        ++pos;
}

// Expects pos at the opening quote and leaves it just after the closing one. Throws if the line
// ends first, so a quoted text cannot run over several lines.
AnsiString Reader::QuotedText(const QByteArray &line, qsizetype &pos, const char *what) const {
    AnsiString text;
    const char *const begin = line.constData();
    const char *const end = begin + line.size();
    // Runs of plain characters are copied whole, up to the next quote or
    // backslash.
    for (const char *p = begin + pos + 1; p < end;) {
        const char *stop = p;
        while (stop < end && *stop != '"' && *stop != '\\')
            ++stop;
        text.append(p, stop - p);
        if (stop == end)
            break;
        if (*stop == '"') {
            pos = stop + 1 - begin;
            return text;
        }
        if (stop + 1 >= end || (stop[1] != '\\' && stop[1] != '"')) {
            pos = stop - begin;
            Fail(QStringLiteral("unknown escape in the %1").arg(QLatin1String(what)));
        }
        text += stop[1];
        p = stop + 2;
    }
    pos = line.size();
    Fail(QStringLiteral("the %1 has no closing quote").arg(QLatin1String(what)));
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Comma-separated bytes of one or two hex digits; spaces around them and a
// comma after the last one (before a joined continuation) are allowed.
QByteArray Reader::HexBytes(const QByteArray &list) const {
    QByteArray data;
    // A byte usually takes three characters with its comma: "0a,ff" has 5, and 5 / 3 + 1 reserves
    // 2 bytes.
    data.reserve(list.size() / 3 + 1);
    qsizetype pos = 0;
    SkipSpaces(list, pos);
    while (pos < list.size()) {
        const qsizetype start = pos;
        int value = 0;
        // Takes up to three digits, one more than allowed, so that "123" is seen as too long and
        // rejected below instead of being split.
        while (pos < list.size() && HexDigit(list[pos]) >= 0 && pos - start < 3)
            value = value * 16 + HexDigit(list[pos++]);
        const qsizetype digits = pos - start;
        SkipSpaces(list, pos);
        // An empty place, as in "0a,,ff", has no digits and fails; so does "0a ff", where a digit
        // stands in the comma's place. A wholly empty list gives no bytes and is valid.
        if (digits < 1 || digits > 2 || (pos < list.size() && list[pos] != ','))
            Fail(QStringLiteral("\"%1\" is not a list of hex bytes").arg(QString::fromUtf8(list)));
        data += static_cast<char>(value);
        if (pos < list.size())
            ++pos; // the comma
        SkipSpaces(list, pos);
    }
    return data;
}

// Joining lines moves FIndex but not FLine, so an error anywhere in a long value is reported at
// the line it begins on.
void Reader::ValueLine(QByteArray line) {
    const int firstLine = FLine;
    // Join hex continuations: a line ending in a backslash goes on below.
    while (line.endsWith('\\')) {
        line.chop(1);
        if (++FIndex >= FLines.size())
            Fail(QStringLiteral("the value goes on past the end of the file"));
        line += FLines[FIndex].trimmed();
    }
    FLine = firstLine;
    // Values under a deleted key pass this check and are still parsed in full, so bad syntax there
    // is rejected although nothing is stored.
    if (!FKey && !FInDeletedKey)
        Fail(QStringLiteral("a value before any key"));

    qsizetype pos = 0;
    AnsiString name;
    // "@" stands for the value with an empty name, which WriteValue writes the same way.
    if (line[0] == '@')
        pos = 1;
    else
        name = QuotedText(line, pos, "value name");
    SkipSpaces(line, pos);
    if (pos >= line.size() || line[pos] != '=')
        Fail(QStringLiteral("\"=\" expected after the value name"));
    ++pos;
    SkipSpaces(line, pos);
    const QByteArray rest = line.mid(pos);

    std::uint32_t type;
    QByteArray data;
    if (rest == "-") {
        if (FKey)
            FKey->RemoveValue(name);
        return;
    }
    if (rest.startsWith('"')) {
        qsizetype textPos = pos;
        data = QuotedText(line, textPos, "text");
        SkipSpaces(line, textPos);
        if (textPos != line.size())
            Fail(QStringLiteral("unexpected characters after the text"));
        type = REG_SZ;
        // The closing zero is part of the stored data; IsPlainText looks for it when writing.
        data += '\0';
    } else if (rest.startsWith("dword:")) {
        const QByteArray digits = rest.mid(6);
        bool ok = false;
        // Eight hex digits are the most that fit in 32 bits. With any other length ok stays false
        // and the value is rejected.
        const uint number = digits.size() >= 1 && digits.size() <= 8 ? digits.toUInt(&ok, 16) : 0;
        if (!ok || digits.startsWith('+') || digits.startsWith('-'))
            Fail(QStringLiteral("a dword needs 1 to 8 hex digits"));
        type = REG_DWORD;
        // Stored lowest byte first: dword:12345678 becomes the bytes 78 56 34 12.
        for (int i = 0; i < 4; ++i)
            data += static_cast<char>((number >> (8 * i)) & 0xFF);
    } else if (rest.startsWith("hex:")) {
        type = REG_BINARY;
        data = HexBytes(rest.mid(4));
    } else if (rest.startsWith("hex(")) {
        const qsizetype close = rest.indexOf("):");
        // The type starts at index 4, after "hex(". In "hex(7):41,00" close is 5, the type is "7"
        // and the bytes start at 7. With no "):" or nothing before it, digits is empty and the
        // check below fails before close is used again.
        const QByteArray digits = close > 4 ? rest.mid(4, close - 4) : QByteArray();
        bool ok = false;
        type = digits.size() <= 8 ? digits.toUInt(&ok, 16) : 0;
        if (!ok || digits.startsWith('+') || digits.startsWith('-'))
            Fail(QStringLiteral("a hex(n) type needs 1 to 8 hex digits"));
        data = HexBytes(rest.mid(close + 2));
        // Version 5.00 files hold texts in hex form as UTF-16LE.
        if (FUnicodeHex && (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ)) {
            if (data.size() % 2 != 0)
                Fail(QStringLiteral("a UTF-16 text with an odd number of bytes"));
            QStringDecoder decoder(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
            const QString text = decoder(data);
            if (decoder.hasError())
                Fail(QStringLiteral("the text is not valid UTF-16"));
            // For example 41,00,00,00 is the letter A and a zero in UTF-16LE and is stored as the
            // two bytes 41 00.
            data = text.toUtf8();
        }
    } else {
        Fail(QStringLiteral("unknown kind of value"));
    }
    if (FKey)
        FKey->SetValue(name, type, data);
}

// ---- Writing ---------------------------------------------------------------

void AppendQuoted(QByteArray &out, QByteArrayView text) {
    out += '"';
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' || text[i] == '"') {
            out.append(text.sliced(start, i - start));
            out += '\\';
            // The run now starts at the quote or backslash itself, so it is copied after its
            // escape: a"b comes out as a, then a backslash, then "b.
            start = i;
        }
    }
    out.append(text.sliced(start));
    out += '"';
}

// A text that reads back as it is from a plain quoted string: one zero byte
// at the end and none before it, well-formed UTF-8, no control characters.
bool IsPlainText(const QByteArray &data) {
    // Also turns away empty data, so the text below can be taken as all but the last byte.
    if (!data.endsWith('\0'))
        return false;
    const QByteArrayView text = QByteArrayView(data).first(data.size() - 1);
    for (char c : text) {
        if (c == '\0' || IsControl(static_cast<unsigned char>(c)))
            return false;
    }
    return IsValidUtf8(text);
}

void AppendHex(QByteArray &out, const QByteArray &data) {
    // Lines of at most about 80 characters, as regedit wraps them.
    qsizetype column = out.size() - (out.lastIndexOf('\n') + 1);
    for (qsizetype i = 0; i < data.size(); ++i) {
        static const char digits[] = "0123456789abcdef";
        const auto byte = static_cast<unsigned char>(data[i]);
        out += digits[byte >> 4];
        out += digits[byte & 0x0F];
        column += 2;
        // Nothing follows the last byte, so a line is broken only where more bytes come, and a
        // backslash always has a line to join. A continuation line holds 25 bytes: 2 + 25 * 3 = 77
        // passes the limit.
        if (i + 1 < data.size()) {
            out += ',';
            ++column;
            if (column > 76) {
                out += "\\\n  ";
                column = 2;
            }
        }
    }
}

void WriteValue(QByteArray &out, const RegValue &value) {
    if (value.Name.isEmpty())
        out += '@';
    else
        AppendQuoted(out, value.Name);
    out += '=';
    if (value.Type == REG_SZ && IsPlainText(value.Data)) {
        // The closing zero is left out here and put back by ValueLine.
        AppendQuoted(out, QByteArrayView(value.Data).first(value.Data.size() - 1));
    } else if (value.Type == REG_DWORD && value.Data.size() == 4) {
        quint32 number = 0;
        // Goes from the highest byte down, the reverse of how ValueLine stores them; a number of 1
        // is padded to 00000001.
        for (int i = 3; i >= 0; --i)
            number = (number << 8) | static_cast<unsigned char>(value.Data[i]);
        out += "dword:" + QByteArray::number(number, 16).rightJustified(8, '0');
    } else {
        // Takes whatever the short forms cannot hold exactly, such as a REG_SZ without its closing
        // zero or a REG_DWORD that is not four bytes long. The type is in hex, as ValueLine
        // expects.
        out += value.Type == REG_BINARY ? QByteArray("hex:")
                                        : "hex(" + QByteArray::number(value.Type, 16) + "):";
        AppendHex(out, value.Data);
    }
    out += '\n';
}

void WriteKey(QByteArray &out, const RegKey &key, const QByteArray &path, bool isRoot) {
    // Every key but a root without values gets its line, so that empty keys
    // are kept too.
    if (!isRoot || !key.Values().empty()) {
        out += '[' + path + "]\n";
        for (const RegValue &value : key.Values())
            WriteValue(out, value);
        out += '\n';
    }
    // A child's line carries its whole path, since KeyLine looks up every key from the root.
    for (const auto &child : key.Children())
        WriteKey(out, *child, path + '\\' + child->Name(), false);
}

} // namespace

// The base class is initialised first, so the message is built before fileName and reason are
// moved into the members. A line of 0 or less gives a message without a line number.
ERegistryFileError::ERegistryFileError(QString fileName, int line, QString reason)
    : ERegistryException(
          line > 0
              ? QStringLiteral("The store file '%1' cannot be read: line %2: %3")
                    .arg(fileName)
                    .arg(line)
                    .arg(reason)
              : QStringLiteral("The store file '%1' cannot be read: %2").arg(fileName, reason)),
      FFileName(std::move(fileName)), FLine(line), FReason(std::move(reason)) {}

namespace RegFormat {

// The flag leftOut may be null; it is set only when reading succeeds and tells whether at least
// one key was skipped.
std::unique_ptr<RegKey> Read(const QByteArray &bytes, const QString &fileName,
                             const AnsiString &rootName, const QList<AnsiString> &leaveOut,
                             bool *leftOut) {
    Reader reader(fileName, rootName, leaveOut);
    std::unique_ptr<RegKey> root = reader.Read(bytes);
    if (leftOut)
        *leftOut = reader.LeftOut();
    return root;
}

QByteArray Write(const RegKey &root, const AnsiString &rootName) {
    // The header has to be REGEDIT4: texts in hex form are written as their stored bytes, which a
    // reader would decode as UTF-16LE under the version 5.00 header.
    QByteArray out = Regedit4 + "\n\n";
    WriteKey(out, root, rootName, true);
    return out;
}

// A line break in a name would cut its line in two, and the quoted form has no escape for one. An
// empty name passes the loop.
bool IsWritableName(const AnsiString &name) {
    for (char c : name) {
        if (IsControl(static_cast<unsigned char>(c)))
            return false;
    }
    return IsValidUtf8(name);
}

} // namespace RegFormat
