#include "RegFormat.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QSet>
#include <QStringDecoder>

#include <cstring>
#include <optional>

namespace {

const QByteArray Regedit4 = "REGEDIT4";
const QByteArray Regedit5 = "Windows Registry Editor Version 5.00";

// What is wrong with a quoted text, said of a value's name and of its text
// in sentences of their own, so that each can be translated whole.
struct TQuotedErrors {
    const char *UnknownEscape;
    const char *Unclosed;
};
const TQuotedErrors NameErrors{
    QT_TRANSLATE_NOOP("RegFormat", "unknown escape in the value name"),
    QT_TRANSLATE_NOOP("RegFormat", "the value name has no closing quote")};
const TQuotedErrors TextErrors{QT_TRANSLATE_NOOP("RegFormat", "unknown escape in the text"),
                               QT_TRANSLATE_NOOP("RegFormat", "the text has no closing quote")};

bool IsControl(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

// Hands out a file's lines one at a time, reading the file in blocks so that
// a large store never has to sit in memory whole. Line ends are LF, CR LF or
// CR. A line is a view into the block, valid until the next call.
class LineSource {
public:
    LineSource(QIODevice &in, const QString &fileName) : FIn(in), FFileName(fileName) {}

    // The next line, without its end; false at the end of the file.
    bool Next(QByteArrayView &line) {
        if (!Peek(line))
            return false;
        FPeeked = false;
        ++FNumber;
        return true;
    }
    // The line Next would return, without taking it.
    bool Peek(QByteArrayView &line) {
        if (!FPeeked && !Split(FPending))
            return false;
        FPeeked = true;
        line = FPending;
        return true;
    }
    // The number of the line Next returned last, from 1.
    int Number() const { return FNumber; }

private:
    static constexpr qsizetype BlockSize = 1 << 20;

    bool Split(QByteArrayView &line) {
        for (;;) {
            const char *const begin = FBlock.constData() + FPos;
            const char *const end = FBlock.constData() + FBlock.size();
            const auto *lf = static_cast<const char *>(std::memchr(begin, '\n', end - begin));
            const auto *cr =
                static_cast<const char *>(std::memchr(begin, '\r', (lf ? lf : end) - begin));
            const char *const stop = cr ? cr : lf;
            // A CR at the end of the block may be the first half of a CR LF.
            if (stop && !(stop == cr && stop + 1 == end && !FAtEnd)) {
                line = QByteArrayView(begin, stop - begin);
                FPos = stop + 1 - FBlock.constData();
                if (stop == cr && stop + 1 < end && stop[1] == '\n')
                    ++FPos;
                return true;
            }
            if (FAtEnd) {
                if (begin == end)
                    return false;
                line = QByteArrayView(begin, end - begin);
                FPos = FBlock.size();
                return true;
            }
            Fill();
        }
    }

    // Keeps the unfinished line at the front of the block and reads more
    // after it; a line longer than a block makes the block grow. A small
    // file takes a small block.
    void Fill() {
        const qsizetype kept = FBlock.size() - FPos;
        std::memmove(FBlock.data(), FBlock.constData() + FPos, kept);
        FPos = 0;
        const qsizetype wanted =
            qBound<qsizetype>(4096, FIn.bytesAvailable(), qMax(BlockSize, kept));
        FBlock.resize(kept + wanted);
        const qint64 got = FIn.read(FBlock.data() + kept, wanted);
        if (got < 0)
            throw ERegistryFileError(FFileName, 0, FIn.errorString());
        FBlock.resize(kept + got);
        if (got == 0)
            FAtEnd = true;
    }

    QIODevice &FIn;
    QString FFileName;
    QByteArray FBlock;
    qsizetype FPos = 0;
    bool FAtEnd = false;
    QByteArrayView FPending;
    bool FPeeked = false;
    int FNumber = 0;
};

class Reader {
public:
    Reader(const QString &fileName, const AnsiString &rootName, const QList<AnsiString> &leaveOut)
        : FFileName(fileName), FRootName(rootName) {
        for (const AnsiString &name : leaveOut)
            FLeaveOut.append(RegKey::Fold(name));
    }

    std::unique_ptr<RegKey> Read(QIODevice &in);
    bool LeftOut() const { return FLeftOut; }

private:
    [[noreturn]] void Fail(const QString &reason) const {
        throw ERegistryFileError(FFileName, FLine, reason);
    }
    QByteArray DecodeUtf16(const QByteArray &bytes);
    void KeyLine(QByteArrayView line);
    bool IsLeftOut(const QList<QByteArray> &names) const;
    void SkipToNextKey();
    void ValueLine(QByteArrayView line);
    QByteArrayView QuotedSpan(QByteArrayView line, qsizetype &pos, const TQuotedErrors &errors,
                              qsizetype &escapes) const;
    static QByteArray Unescaped(QByteArrayView span, qsizetype escapes);
    AnsiString Intern(QByteArrayView name);
    QByteArray HexBytes(QByteArrayView list) const;
    static void SkipSpaces(QByteArrayView s, qsizetype &pos);

    QString FFileName;
    AnsiString FRootName;
    int FLine = 0;
    bool FUnicodeHex = false;
    std::unique_ptr<RegKey> FRoot;
    RegKey *FKey = nullptr;
    bool FInDeletedKey = false;
    std::optional<LineSource> FLines;
    QSet<QByteArray> FNames;
    QList<QByteArray> FLeaveOut;
    bool FLeftOut = false;
};

// A version 5.00 file in UTF-16LE, as UTF-8 text, decoded line by line so
// that a bad character is reported on its line.
QByteArray Reader::DecodeUtf16(const QByteArray &bytes) {
    FLine = 1;
    if (bytes.size() % 2 != 0)
        Fail(QCoreApplication::translate("RegFormat",
                                         "the file ends in the middle of a UTF-16 character"));
    QByteArray text;
    const auto *units = reinterpret_cast<const char16_t *>(bytes.constData() + 2);
    const qsizetype count = (bytes.size() - 2) / 2;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= count; ++i) {
        const bool end = i == count;
        if (!end && units[i] != u'\n' && units[i] != u'\r')
            continue;
        QStringDecoder decoder(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
        const QString part =
            decoder(QByteArrayView(bytes.constData() + 2 + start * 2, (i - start) * 2));
        if (decoder.hasError())
            Fail(QCoreApplication::translate("RegFormat", "the line is not valid UTF-16"));
        text += part.toUtf8();
        if (!end) {
            text += static_cast<char>(units[i]);
            if (units[i] == u'\n' ||
                (units[i] == u'\r' && !(i + 1 < count && units[i + 1] == u'\n')))
                ++FLine;
        }
        start = i + 1;
    }
    return text;
}

std::unique_ptr<RegKey> Reader::Read(QIODevice &in) {
    FRoot = std::make_unique<RegKey>(FRootName);
    QBuffer decoded;
    QIODevice *source = &in;
    if (in.peek(2) == "\xFF\xFE") {
        decoded.setData(DecodeUtf16(in.readAll()));
        decoded.open(QIODevice::ReadOnly);
        source = &decoded;
    } else if (in.peek(3) == "\xEF\xBB\xBF") {
        in.skip(3);
    }
    FLines.emplace(*source, FFileName);
    FLine = 1;
    QByteArrayView line;
    const QByteArrayView header = FLines->Next(line) ? line.trimmed() : QByteArrayView();
    if (header == Regedit5)
        FUnicodeHex = true;
    else if (header != Regedit4)
        Fail(QCoreApplication::translate(
            "RegFormat", "not a registry file: the first line must be \"REGEDIT4\" or "
                         "\"Windows Registry Editor Version 5.00\""));
    while (FLines->Next(line)) {
        FLine = FLines->Number();
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(';'))
            continue;
        if (line.startsWith('['))
            KeyLine(line);
        else if (line.startsWith('"') || line.startsWith('@'))
            ValueLine(line);
        else
            Fail(QCoreApplication::translate("RegFormat", "neither a key, a value nor a comment"));
    }
    return std::move(FRoot);
}

void Reader::KeyLine(QByteArrayView line) {
    if (!line.endsWith(']'))
        Fail(QCoreApplication::translate("RegFormat", "a key line must end with \"]\""));
    QByteArray path = line.sliced(1, line.size() - 2).toByteArray();
    const bool remove = path.startsWith('-');
    if (remove)
        path.remove(0, 1);
    // Counted before the names are split, so that a hostile line costs no
    // more than its own bytes.
    if (path.count('\\') > MaxKeyDepth)
        Fail(QCoreApplication::translate("RegFormat", "the key lies more than %1 levels deep")
                 .arg(MaxKeyDepth));
    const QList<QByteArray> names = path.split('\\');
    // Without a root name, every root key is a subkey of the tree's top.
    const bool anyRoot = FRootName.isEmpty();
    if (!anyRoot && RegKey::Fold(names.first()) != RegKey::Fold(FRootName))
        Fail(QCoreApplication::translate("RegFormat", "the key lies outside %1")
                 .arg(QString::fromUtf8(FRootName)));
    if (remove && names.size() == 1)
        Fail(QCoreApplication::translate("RegFormat", "the root key cannot be deleted"));
    if (!remove && IsLeftOut(names)) {
        FLeftOut = true;
        FKey = nullptr;
        FInDeletedKey = true;
        SkipToNextKey();
        return;
    }
    RegKey *key = FRoot.get();
    for (qsizetype i = anyRoot ? 0 : 1; i < names.size(); ++i) {
        if (names[i].isEmpty())
            Fail(QCoreApplication::translate("RegFormat", "the key path has an empty name"));
        if (remove && i == names.size() - 1) {
            key->RemoveChild(names[i]);
            break;
        }
        key = remove ? key->Child(names[i]) : key->AddChild(names[i]);
        if (!key)
            break;
    }
    // Values after a deleted key's line are ignored, as regedit does.
    FInDeletedKey = remove;
    FKey = remove ? nullptr : key;
}

// Whether the key (its names after the root's) lies at or below the key
// that the caller is about to delete.
bool Reader::IsLeftOut(const QList<QByteArray> &names) const {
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
    QByteArrayView line;
    while (FLines->Peek(line) && !line.trimmed().startsWith('['))
        FLines->Next(line);
}

void Reader::SkipSpaces(QByteArrayView s, qsizetype &pos) {
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t'))
        ++pos;
}

// The quoted text that starts at pos, as it stands between its quotes;
// pos is left after the closing quote, and escapes counts its backslash
// escapes.
QByteArrayView Reader::QuotedSpan(QByteArrayView line, qsizetype &pos, const TQuotedErrors &errors,
                                  qsizetype &escapes) const {
    const char *const begin = line.data();
    const char *const end = begin + line.size();
    const char *const first = begin + pos + 1;
    escapes = 0;
    for (const char *p = first; p < end;) {
        const char *stop = p;
        while (stop < end && *stop != '"' && *stop != '\\')
            ++stop;
        if (stop == end)
            break;
        if (*stop == '"') {
            pos = stop + 1 - begin;
            return QByteArrayView(first, stop - first);
        }
        if (stop + 1 >= end || (stop[1] != '\\' && stop[1] != '"')) {
            pos = stop - begin;
            Fail(QCoreApplication::translate("RegFormat", errors.UnknownEscape));
        }
        ++escapes;
        p = stop + 2;
    }
    pos = line.size();
    Fail(QCoreApplication::translate("RegFormat", errors.Unclosed));
}

// The text of a quoted span, made in one piece of the exact size.
QByteArray Reader::Unescaped(QByteArrayView span, qsizetype escapes) {
    if (escapes == 0)
        return span.toByteArray();
    QByteArray text(span.size() - escapes, Qt::Uninitialized);
    char *out = text.data();
    for (qsizetype i = 0; i < span.size(); ++i) {
        if (span[i] == '\\')
            ++i; // the escaped character follows
        *out++ = span[i];
    }
    return text;
}

// The same names come back in every key ("Name", "0", "1", ...): each is
// kept once and shared.
AnsiString Reader::Intern(QByteArrayView name) {
    const auto it = FNames.constFind(QByteArray::fromRawData(name.data(), name.size()));
    if (it != FNames.cend())
        return *it;
    return *FNames.insert(name.toByteArray());
}

QByteArray Reader::HexBytes(QByteArrayView list) const {
    std::optional<QByteArray> data = RegFormat::HexBytes(list);
    if (!data)
        Fail(QCoreApplication::translate("RegFormat", "\"%1\" is not a list of hex bytes")
                 .arg(QString::fromUtf8(list.data(), list.size())));
    return *std::move(data);
}

void Reader::ValueLine(QByteArrayView line) {
    const int firstLine = FLine;
    // Join hex continuations: a line ending in a backslash goes on below.
    QByteArray joined;
    if (line.endsWith('\\')) {
        joined = line.toByteArray();
        while (joined.endsWith('\\')) {
            joined.chop(1);
            QByteArrayView next;
            if (!FLines->Next(next)) {
                FLine = firstLine;
                Fail(QCoreApplication::translate("RegFormat",
                                                 "the value goes on past the end of the file"));
            }
            joined += next.trimmed();
        }
        line = joined;
    }
    FLine = firstLine;
    if (!FKey && !FInDeletedKey)
        Fail(QCoreApplication::translate("RegFormat", "a value before any key"));

    qsizetype pos = 0;
    qsizetype escapes = 0;
    AnsiString name;
    if (line[0] == '@') {
        pos = 1;
    } else {
        const QByteArrayView span = QuotedSpan(line, pos, NameErrors, escapes);
        name = escapes == 0 ? Intern(span) : Intern(Unescaped(span, escapes));
    }
    SkipSpaces(line, pos);
    if (pos >= line.size() || line[pos] != '=')
        Fail(QCoreApplication::translate("RegFormat", "\"=\" expected after the value name"));
    ++pos;
    SkipSpaces(line, pos);
    const QByteArrayView rest = line.sliced(pos);

    std::uint32_t type;
    QByteArray data;
    if (rest == "-") {
        if (FKey)
            FKey->RemoveValue(name);
        return;
    }
    if (rest.startsWith('"')) {
        qsizetype textPos = pos;
        const QByteArrayView span = QuotedSpan(line, textPos, TextErrors, escapes);
        data = Unescaped(span, escapes);
        SkipSpaces(line, textPos);
        if (textPos != line.size())
            Fail(QCoreApplication::translate("RegFormat", "unexpected characters after the text"));
        type = REG_SZ;
    } else if (rest.startsWith("dword:")) {
        const QByteArrayView digits = rest.sliced(6);
        std::optional<QByteArray> bytes = RegFormat::DwordBytes(digits);
        if (!bytes)
            Fail(QCoreApplication::translate("RegFormat", "a dword needs 1 to 8 hex digits"));
        type = REG_DWORD;
        data = *std::move(bytes);
    } else if (rest.startsWith("hex:")) {
        type = REG_BINARY;
        data = HexBytes(rest.sliced(4));
    } else if (rest.startsWith("hex(")) {
        const qsizetype close = rest.indexOf("):");
        const QByteArrayView digits = close > 4 ? rest.sliced(4, close - 4) : QByteArrayView();
        bool ok = false;
        type = digits.size() <= 8 ? digits.toUInt(&ok, 16) : 0;
        if (!ok || digits.startsWith('+') || digits.startsWith('-'))
            Fail(QCoreApplication::translate("RegFormat", "a hex(n) type needs 1 to 8 hex digits"));
        data = HexBytes(rest.sliced(close + 2));
        // Version 5.00 files hold texts in hex form as UTF-16LE.
        if (FUnicodeHex && (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ)) {
            if (data.size() % 2 != 0)
                Fail(QCoreApplication::translate("RegFormat",
                                                 "a UTF-16 text with an odd number of bytes"));
            QStringDecoder decoder(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
            const QString text = decoder(data);
            if (decoder.hasError())
                Fail(QCoreApplication::translate("RegFormat", "the text is not valid UTF-16"));
            data = text.toUtf8();
        }
        // The zero byte that ends a text is implied (see RegValue).
        if ((type == REG_SZ || type == REG_EXPAND_SZ) && data.endsWith('\0'))
            data.chop(1);
    } else {
        Fail(QCoreApplication::translate("RegFormat", "unknown kind of value"));
    }
    if (FKey)
        FKey->SetValue(name, type, data);
}

// ---- Writing ---------------------------------------------------------------

// The file's text, handed to the device a block at a time, so that a large
// store is never held whole in memory a second time.
class Output {
public:
    explicit Output(QIODevice *device) : FDevice(device) {
        if (FDevice)
            FText.reserve(BlockSize + BlockSize / 4);
    }
    QByteArray &Text() { return FText; }
    // Called between lines: passes on a full block.
    void LineDone() {
        if (FDevice && FText.size() >= BlockSize)
            Flush();
    }
    bool Flush() {
        if (FDevice && !FText.isEmpty()) {
            FOk = FOk && RegFormat::WriteAll(*FDevice, FText);
            FText.resize(0);
        }
        return FOk;
    }

private:
    static constexpr qsizetype BlockSize = 1 << 20;
    QIODevice *FDevice;
    QByteArray FText;
    bool FOk = true;
};

void AppendQuoted(QByteArray &out, QByteArrayView text) {
    out += '"';
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' || text[i] == '"') {
            out.append(text.sliced(start, i - start));
            out += '\\';
            start = i;
        }
    }
    out.append(text.sliced(start));
    out += '"';
}

// Whether all eight bytes of w are printable ASCII other than a quote or a
// backslash: the common case, checked a word at a time with the usual bit
// tricks (a byte below n: (w - n) & ~w & 0x80; a zero byte: the same, n = 1).
bool AllPlain(quint64 w) {
    constexpr quint64 ones = 0x0101010101010101ULL;
    constexpr quint64 highs = 0x8080808080808080ULL;
    const auto below = [&](quint64 v, quint64 n) { return (v - ones * n) & ~v & highs; };
    const quint64 control = below(w, 0x20);
    const quint64 high = (((w & ~highs) + ones) | w) & highs; // 0x7F and above
    return !(control | high | below(w ^ (ones * '"'), 1) | below(w ^ (ones * '\\'), 1));
}

// Appends the text as a plain quoted string when it reads back as it is from
// one: well-formed UTF-8 with no zero byte and no control characters.
// Returns false, with out as it was, when it would not. One pass over the
// text: a save writes every task this way.
bool AppendPlainQuoted(QByteArray &out, QByteArrayView text) {
    const qsizetype mark = out.size();
    out.reserve(mark + text.size() + 2 + text.size() / 16);
    out += '"';
    const char *const begin = text.data();
    const char *const end = begin + text.size();
    const char *run = begin;
    bool ascii = true;
    for (const char *p = begin; p < end; ++p) {
        quint64 word;
        while (end - p >= 8 && (std::memcpy(&word, p, 8), AllPlain(word)))
            p += 8;
        if (p == end)
            break;
        const auto c = static_cast<unsigned char>(*p);
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\')
            continue;
        if (c >= 0x80) {
            ascii = false;
            continue;
        }
        if (IsControl(c)) {
            out.truncate(mark);
            return false;
        }
        out.append(run, p - run);
        out += '\\';
        run = p;
    }
    if (!ascii && !IsValidUtf8(text)) {
        out.truncate(mark);
        return false;
    }
    out.append(run, end - run);
    out += '"';
    return true;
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

// A value's data in the form that is not a plain text: dword or hex.
void AppendData(QByteArray &out, const RegValue &value) {
    if (value.Type == REG_DWORD && value.Data.size() == 4) {
        quint32 number = 0;
        for (int i = 3; i >= 0; --i)
            number = (number << 8) | static_cast<unsigned char>(value.Data[i]);
        out += "dword:" + QByteArray::number(number, 16).rightJustified(8, '0');
        return;
    }
    out += value.Type == REG_BINARY ? QByteArray("hex:")
                                    : "hex(" + QByteArray::number(value.Type, 16) + "):";
    const bool text = value.Type == REG_SZ || value.Type == REG_EXPAND_SZ;
    AppendHex(out, text ? value.Data + '\0' : value.Data);
}

void WriteValue(QByteArray &out, const RegValue &value) {
    if (value.Name.isEmpty())
        out += '@';
    else
        AppendQuoted(out, value.Name);
    out += '=';
    if (value.Type != REG_SZ || !AppendPlainQuoted(out, value.Data))
        AppendData(out, value);
    out += '\n';
}

void WriteKey(Output &out, const RegKey &key, const QByteArray &path, bool isRoot) {
    // Every key but a root without values gets its line, so that empty keys
    // are kept too.
    if (!isRoot || !key.Values().empty()) {
        out.Text() += '[' + path + "]\n";
        for (const RegValue &value : key.Values()) {
            WriteValue(out.Text(), value);
            out.LineDone();
        }
        out.Text() += '\n';
    }
    for (const auto &child : key.Children())
        WriteKey(out, *child, path + '\\' + child->Name(), false);
}

} // namespace

ERegistryFileError::ERegistryFileError(QString fileName, int line, QString reason)
    : ERegistryException(
          line > 0
              ? QCoreApplication::translate("RegFormat",
                                            "The store file '%1' cannot be read: line %2: %3")
                    .arg(fileName)
                    .arg(line)
                    .arg(reason)
              : QCoreApplication::translate("RegFormat", "The store file '%1' cannot be read: %2")
                    .arg(fileName, reason)),
      FFileName(std::move(fileName)), FLine(line), FReason(std::move(reason)) {}

namespace RegFormat {

std::unique_ptr<RegKey> Read(QIODevice &in, const QString &fileName, const AnsiString &rootName,
                             const QList<AnsiString> &leaveOut, bool *leftOut) {
    Reader reader(fileName, rootName, leaveOut);
    std::unique_ptr<RegKey> root = reader.Read(in);
    if (leftOut)
        *leftOut = reader.LeftOut();
    return root;
}

std::unique_ptr<RegKey> Read(const QByteArray &bytes, const QString &fileName,
                             const AnsiString &rootName, const QList<AnsiString> &leaveOut,
                             bool *leftOut) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return Read(buffer, fileName, rootName, leaveOut, leftOut);
}

namespace {
void WriteTree(Output &out, const RegKey &root, const AnsiString &rootName) {
    out.Text() += Regedit4 + "\n\n";
    WriteKey(out, root, rootName, true);
}
} // namespace

bool Write(const RegKey &root, const AnsiString &rootName, QIODevice &out) {
    Output output(&out);
    WriteTree(output, root, rootName);
    return output.Flush();
}

QByteArray Write(const RegKey &root, const AnsiString &rootName) {
    Output output(nullptr);
    WriteTree(output, root, rootName);
    return output.Text();
}

bool WriteAll(QIODevice &out, QByteArrayView bytes) {
    while (!bytes.isEmpty()) {
        const qint64 written = out.write(bytes.data(), bytes.size());
        if (written <= 0)
            return false;
        bytes = bytes.sliced(written);
    }
    return true;
}

bool IsWritableName(const AnsiString &name) {
    for (char c : name) {
        if (IsControl(static_cast<unsigned char>(c)))
            return false;
    }
    return IsValidUtf8(name);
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

std::optional<QByteArray> DwordBytes(QByteArrayView digits) {
    bool ok = false;
    const uint number = digits.size() >= 1 && digits.size() <= 8 ? digits.toUInt(&ok, 16) : 0;
    if (!ok || digits.startsWith('+') || digits.startsWith('-'))
        return std::nullopt;
    QByteArray data;
    for (int i = 0; i < 4; ++i)
        data += static_cast<char>((number >> (8 * i)) & 0xFF);
    return data;
}

std::optional<QByteArray> HexBytes(QByteArrayView list) {
    const auto skipSpaces = [&list](qsizetype &pos) {
        while (pos < list.size() && (list[pos] == ' ' || list[pos] == '\t'))
            ++pos;
    };
    QByteArray data;
    data.reserve(list.size() / 3 + 1);
    qsizetype pos = 0;
    skipSpaces(pos);
    while (pos < list.size()) {
        const qsizetype start = pos;
        int value = 0;
        while (pos < list.size() && HexDigit(list[pos]) >= 0 && pos - start < 3)
            value = value * 16 + HexDigit(list[pos++]);
        const qsizetype digits = pos - start;
        skipSpaces(pos);
        if (digits < 1 || digits > 2 || (pos < list.size() && list[pos] != ','))
            return std::nullopt;
        data += static_cast<char>(value);
        if (pos < list.size())
            ++pos; // the comma
        skipSpaces(pos);
    }
    return data;
}

} // namespace RegFormat
