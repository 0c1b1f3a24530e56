/*
 * Turns the bytes of a Wine registry file into a tree of keys in one pass over its lines. Read
 * checks the header, then hands each line, judged by its first characters, to RootLine, KeyLine or
 * ValueLine. These share FRoot and FKey, so the root line must come before the first key and a key
 * before the first value. Texts end up as UTF-8 whether they were quoted or given as hex. The
 * first line that cannot be read ends the whole reading with an ERegistryFileError, and no partial
 * tree is returned.
 */
#include "WineRegFormat.h"

#include "RegFormat.h"

#include <QCoreApplication>
#include <QString>
#include <QStringDecoder>

namespace {

const QByteArray Header = "WINE REGISTRY Version 2";
const QByteArray RelativeTo = ";; All keys relative to ";

// What is wrong with a quoted or bracketed text, said of each kind of text
// in a sentence of its own, so that each can be translated whole.
struct TUnescapeErrors {
    // These are untranslated source texts: QT_TRANSLATE_NOOP only marks them, and Unescaped looks
    // up the translation when it fails, in the same "WineRegFormat" context.
    const char *Backslash;
    const char *HexWithoutDigits;
    const char *Unclosed;
};
const TUnescapeErrors KeyLineErrors{
    QT_TRANSLATE_NOOP("WineRegFormat", "the key line ends in a backslash"),
    QT_TRANSLATE_NOOP("WineRegFormat", "the key line has \\x without hex digits"),
    QT_TRANSLATE_NOOP("WineRegFormat", "the key line has no closing \"]\"")};
const TUnescapeErrors ValueNameErrors{
    QT_TRANSLATE_NOOP("WineRegFormat", "the value name ends in a backslash"),
    QT_TRANSLATE_NOOP("WineRegFormat", "the value name has \\x without hex digits"),
    QT_TRANSLATE_NOOP("WineRegFormat", "the value name has no closing quote")};
const TUnescapeErrors TextErrors{
    QT_TRANSLATE_NOOP("WineRegFormat", "the text ends in a backslash"),
    QT_TRANSLATE_NOOP("WineRegFormat", "the text has \\x without hex digits"),
    QT_TRANSLATE_NOOP("WineRegFormat", "the text has no closing quote")};

// Holds the state of one reading and serves for one file: Read gives the tree away, and a second
// call would find FRoot still set and refuse the root line.
class Reader {
public:
    explicit Reader(const QString &fileName) : FFileName(fileName) {}
    std::unique_ptr<RegKey> Read(const QByteArray &bytes);

private:
    // Because this never returns, the code after a failed check may rely on the check, for
    // instance when it takes the bytes out of an optional.
    [[noreturn]] void Fail(const QString &reason) const {
        throw ERegistryFileError(FFileName, FLine, reason);
    }
    void RootLine(QByteArrayView line);
    void KeyLine(const QString &line);
    void ValueLine(QByteArrayView line, const QList<QByteArray> &lines, qsizetype &next);
    QString Unescaped(const QString &line, qsizetype &pos, char16_t stop,
                      const TUnescapeErrors &errors) const;
    QByteArray HexBytes(QByteArrayView list) const;
    static QByteArray Utf16ToUtf8(const QByteArray &units, bool *ok);

    QString FFileName;
    // Counted from 1. For a value that goes on over several lines it stays at the value's first
    // line.
    int FLine = 0;
    std::unique_ptr<RegKey> FTree;
    // FRoot and FKey point into FTree and own nothing; each is null until its kind of line has
    // been read.
    RegKey *FRoot = nullptr;
    RegKey *FKey = nullptr;
};

using RegFormat::HexDigit;

std::unique_ptr<RegKey> Reader::Read(const QByteArray &bytes) {
    FTree = std::make_unique<RegKey>();
    QByteArray text = bytes;
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    text.replace("\r\n", "\n");
    const QList<QByteArray> lines = text.split('\n');
    FLine = 1;
    if (lines.isEmpty() || lines.first().trimmed() != Header)
        Fail(QCoreApplication::translate("WineRegFormat",
                                         "not a Wine registry file: the first line must be \"%1\"")
                 .arg(QString::fromLatin1(Header)));
    // The loop has no step of its own, because ValueLine takes i by reference and moves it past
    // the continuation lines it uses up.
    for (qsizetype i = 1; i < lines.size();) {
        FLine = static_cast<int>(i + 1);
        const QByteArrayView line = QByteArrayView(lines[i++]).trimmed();
        // Must be tested before the comments, since this line starts with a semicolon too and
        // would be skipped as one.
        if (line.startsWith(RelativeTo))
            RootLine(line.sliced(RelativeTo.size()));
        else if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue; // comments, and the "#time=" and "#arch=" notes
        else if (line.startsWith('['))
            KeyLine(QString::fromUtf8(line));
        else if (line.startsWith('"') || line.startsWith('@'))
            ValueLine(line, lines, i);
        else
            Fail(QCoreApplication::translate("WineRegFormat",
                                             "neither a key, a value nor a comment"));
    }
    // The move is needed: a member is not moved implicitly on return, and a unique_ptr cannot be
    // copied.
    return std::move(FTree);
}

void Reader::RootLine(QByteArrayView line) {
    if (FRoot)
        Fail(
            QCoreApplication::translate("WineRegFormat", "a second \"All keys relative to\" line"));
    // The path is written with its backslashes doubled: \\Machine.
    const QByteArray path = line.trimmed().toByteArray().replace("\\\\", "\\");
    // The machine path must match as a whole, but of a user path only the front counts: the id
    // after it is dropped, and a user path without an id is refused.
    if (RegKey::Fold(path) == RegKey::Fold("\\Machine"))
        FRoot = FTree->AddChild("HKEY_LOCAL_MACHINE");
    else if (RegKey::Fold(path).startsWith(RegKey::Fold("\\User\\")))
        FRoot = FTree->AddChild("HKEY_CURRENT_USER");
    else
        Fail(QCoreApplication::translate("WineRegFormat", "keys relative to an unknown root \"%1\"")
                 .arg(QString::fromUtf8(path)));
}

// A key line: [Software\\Plenwick] followed by the time of its last change.
void Reader::KeyLine(const QString &line) {
    if (!FRoot)
        Fail(QCoreApplication::translate("WineRegFormat",
                                         "a key before the \"All keys relative to\" line"));
    qsizetype pos = 0;
    // Position 0 is the opening bracket. Unescaping comes before the split, because it turns the
    // doubled backslash between names into the single one that is counted and split at. The time
    // after the closing bracket is not looked at.
    const QString path = Unescaped(line, pos, u']', KeyLineErrors);
    // The path's names all lie below the root key.
    if (path.count(QLatin1Char('\\')) >= MaxKeyDepth)
        Fail(QCoreApplication::translate("WineRegFormat", "the key lies more than %1 levels deep")
                 .arg(MaxKeyDepth));
    // Each key line gives the full path below the root, so the walk starts again from FRoot. FKey
    // ends at the last name and receives the values of the lines that follow.
    FKey = FRoot;
    for (const QString &name : path.split(QLatin1Char('\\'))) {
        // This also catches "[]", since splitting an empty path gives one empty name, and a
        // backslash at either end of the path.
        if (name.isEmpty())
            Fail(QCoreApplication::translate("WineRegFormat", "the key path has an empty name"));
        FKey = FKey->AddChild(name.toUtf8());
    }
}

// The text from the character after pos up to the character stop, with
// Wine's escapes undone: \\ \" \n \r \t \a \b \f \v \e, \x followed by up
// to 4 hex digits (a UTF-16 unit) and up to 3 octal digits. pos is left
// after stop.
QString Reader::Unescaped(const QString &line, qsizetype &pos, char16_t stop,
                          const TUnescapeErrors &errors) const {
    // Collected as UTF-16 units because an escape stands for one unit, not one character:
    // \xd83d\xde00 becomes a single character only once both halves stand side by side.
    std::u16string units;
    const auto fail = [&](const char *problem) {
        Fail(QCoreApplication::translate("WineRegFormat", problem));
    };
    // Gives -1 past the end of the line and for characters outside ASCII. Without the second test
    // the cast to char could cut U+0141 down to 0x41 and take it for the digit A.
    const auto hexAt = [&](qsizetype i) {
        return i < line.size() && line[i].unicode() < 0x80
                   ? HexDigit(static_cast<char>(line[i].unicode()))
                   : -1;
    };
    qsizetype i = pos + 1;
    // An escaped stop character does not end the text, because the escape code below steps over it
    // before this condition is tested again.
    for (; i < line.size() && line[i] != stop; ++i) {
        if (line[i] != u'\\') {
            units += line[i].unicode();
            continue;
        }
        if (++i >= line.size())
            fail(errors.Backslash);
        const char16_t c = line[i].unicode();
        // The two strings are paired by position, so an addition to one needs its partner at the
        // same place in the other: "e" at index 7 gives 0x1b.
        static const std::u16string_view named = u"ntrabfve";
        static const std::u16string_view meant = u"\n\t\r\a\b\f\v\x1b";
        if (const auto at = named.find(c); at != named.npos) {
            units += meant[at];
        } else if (c == u'x') {
            int value = 0;
            int digits = 0;
            // Takes as many digits as it can, up to 4, so the value fits one unit: \x0041b is "A"
            // followed by "b", while \x41b is the single unit 0x41b.
            for (; digits < 4 && hexAt(i + 1) >= 0; ++digits)
                value = value * 16 + hexAt(++i);
            if (digits == 0)
                fail(errors.HexWithoutDigits);
            units += static_cast<char16_t>(value);
        } else if (c >= u'0' && c <= u'7') {
            int value = c - u'0';
            // The first digit is already in value, so at most two more are taken: \101 gives (1 *
            // 8 + 0) * 8 + 1 = 65, "A".
            for (int digits = 1;
                 digits < 3 && i + 1 < line.size() && line[i + 1] >= u'0' && line[i + 1] <= u'7';
                 ++digits)
                value = value * 8 + (line[++i].unicode() - u'0');
            units += static_cast<char16_t>(value);
        } else {
            units += c; // \\, \" and any other character stand for themselves
        }
    }
    if (i >= line.size())
        fail(errors.Unclosed);
    pos = i + 1;
    return QString::fromStdU16String(units);
}

QByteArray Reader::HexBytes(QByteArrayView list) const {
    std::optional<QByteArray> data = RegFormat::HexBytes(list);
    if (!data)
        Fail(QCoreApplication::translate("WineRegFormat", "\"%1\" is not a list of hex bytes")
                 .arg(QString::fromUtf8(list.data(), list.size())));
    return *std::move(data);
}

QByteArray Reader::Utf16ToUtf8(const QByteArray &units, bool *ok) {
    QStringDecoder decoder(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
    // The decoder does its work when its result becomes the QString, so hasError must be asked
    // after this line.
    const QString text = decoder(units);
    *ok = units.size() % 2 == 0 && !decoder.hasError();
    return text.toUtf8();
}

// Reads the name, the "=" and then the data, whose prefix decides the type, and stores the result
// in FKey. On return, next is the index of the first line not used.
void Reader::ValueLine(QByteArrayView first, const QList<QByteArray> &lines, qsizetype &next) {
    if (!FKey)
        Fail(QCoreApplication::translate("WineRegFormat", "a value before any key"));
    // Hex data go on over lines that end in a backslash.
    QByteArray joined = first.toByteArray();
    // The test is repeated after each joined line, so a list may span many lines. The backslash is
    // cut off before the next line is added, so that the list runs on unbroken.
    while (joined.endsWith('\\') && joined.contains("=hex")) {
        joined.chop(1);
        if (next >= lines.size())
            Fail(QCoreApplication::translate("WineRegFormat",
                                             "the value goes on past the end of the file"));
        joined += QByteArrayView(lines[next++]).trimmed();
    }
    const QString line = QString::fromUtf8(joined);

    qsizetype pos = 0;
    AnsiString name;
    // Read passes on only lines that start with a quote or "@", so line[0] exists. The "@" value
    // is stored under the empty name.
    if (line[0] == u'@')
        pos = 1;
    else
        name = Unescaped(line, pos, u'"', ValueNameErrors).toUtf8();
    while (pos < line.size() && line[pos].isSpace())
        ++pos;
    if (pos >= line.size() || line[pos] != u'=')
        Fail(QCoreApplication::translate("WineRegFormat", "\"=\" expected after the value name"));
    ++pos;
    while (pos < line.size() && line[pos].isSpace())
        ++pos;

    std::uint32_t type = REG_SZ;
    QByteArray data;
    if (line.mid(pos).startsWith(QLatin1String("str("))) {
        const qsizetype close = line.indexOf(QLatin1String("):"), pos);
        bool ok = false;
        // With "str(2):" at pos 0, close is 5, the one digit at index 4 gives type 2, and pos
        // moves to 7, the quote. A missing "):" makes close -1, which leaves ok false and fails
        // below.
        type = close > pos + 4 ? line.mid(pos + 4, close - pos - 4).toUInt(&ok, 16) : 0;
        if (!ok || !line.mid(close + 2).startsWith(u'"'))
            Fail(QCoreApplication::translate("WineRegFormat",
                                             "a str(n) type needs hex digits and a quoted text"));
        pos = close + 2;
    }
    // This Latin-1 copy serves the dword and hex forms, whose syntax is plain ASCII. Quoted text
    // is read from line instead, as characters outside Latin-1 would be lost here.
    const QByteArray rest = line.mid(pos).toLatin1();
    if (line.mid(pos).startsWith(u'"')) {
        data = Unescaped(line, pos, u'"', TextErrors).toUtf8();
        if (!line.mid(pos).trimmed().isEmpty())
            Fail(QCoreApplication::translate("WineRegFormat",
                                             "unexpected characters after the text"));
    } else if (rest.startsWith("dword:")) {
        const QByteArrayView digits = QByteArrayView(rest).sliced(6);
        std::optional<QByteArray> bytes = RegFormat::DwordBytes(digits);
        if (!bytes)
            Fail(QCoreApplication::translate("WineRegFormat", "a dword needs 1 to 8 hex digits"));
        type = REG_DWORD;
        data = *std::move(bytes);
    } else if (rest.startsWith("hex:") || rest.startsWith("hex(")) {
        type = REG_BINARY;
        qsizetype start = 4;
        if (rest.startsWith("hex(")) {
            const qsizetype close = rest.indexOf("):");
            bool ok = false;
            // The limits on close allow 1 to 8 digits, which fit 32 bits, and also refuse a
            // missing "):" (-1). For "hex(2):" close is 5 and the data start at 7.
            type = close > 4 && close <= 12 ? rest.mid(4, close - 4).toUInt(&ok, 16) : 0;
            if (!ok)
                Fail(QCoreApplication::translate("WineRegFormat",
                                                 "a hex(n) type needs 1 to 8 hex digits"));
            start = close + 2;
        }
        data = HexBytes(QByteArrayView(rest).sliced(start));
        // Hex data of these types are UTF-16 units, while other types keep their bytes as they
        // are. For REG_SZ, 41,00,00,00 becomes "A" and one zero byte, which is cut off below;
        // REG_MULTI_SZ keeps its zero bytes, as they separate its texts.
        if (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ) {
            bool ok = false;
            data = Utf16ToUtf8(data, &ok);
            if (!ok)
                Fail(QCoreApplication::translate("WineRegFormat", "the text is not valid UTF-16"));
        }
    } else {
        Fail(QCoreApplication::translate("WineRegFormat", "unknown kind of value"));
    }
    // The zero byte that ends a text is implied (see RegValue).
    if ((type == REG_SZ || type == REG_EXPAND_SZ) && data.endsWith('\0'))
        data.chop(1);
    FKey->SetValue(name, type, data);
}

} // namespace

namespace WineRegFormat {

// Looser than Read, which wants the whole first line to equal the header: "WINE REGISTRY Version
// 20" passes here but is refused there.
bool IsWineFile(QByteArrayView bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    return bytes.startsWith(Header);
}

std::unique_ptr<RegKey> Read(const QByteArray &bytes, const QString &fileName) {
    return Reader(fileName).Read(bytes);
}

} // namespace WineRegFormat
