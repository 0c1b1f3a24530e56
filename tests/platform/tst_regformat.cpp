/*
 * Checks the reading and writing of registry text files together with the RegKey tree that carries
 * the data between the two. Most tests build a tree or a file in memory, pass it through
 * RegFormat::Read or RegFormat::Write, and compare the outcome with expected bytes, values or a
 * second tree. Damaged input must raise ERegistryFileError with the right line. The last tests
 * work mainly on RegKey itself: finding, replacing and removing values and subkeys, their order,
 * and the cost of many deletions.
 */
#include "RegFormat.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QTest>

#include <map>

namespace {

// Serves both as the name of the trees built here and as the root name given to Read and Write, so
// the first Child or AddChild step from a tree's top is the key just below HKEY_LOCAL_MACHINE.
const AnsiString Root = "HKEY_LOCAL_MACHINE";

// Fixes the file name that rejectsDamagedFilesWithTheLine expects to find in the exception. The
// caller owns the tree, so key and value pointers taken from it may be used only while the
// returned pointer lives.
std::unique_ptr<RegKey> Read(const QByteArray &bytes) {
    return RegFormat::Read(bytes, QStringLiteral("test.reg"), Root);
}

// Encodes text as UTF-16 with a byte-order mark, low byte first: the euro sign, 0x20AC, becomes AC
// 20. It copies code units without checking pairs, so a lone surrogate reaches the reader
// unchanged, which one of the damaged files relies on.
QByteArray Utf16File(const QString &text) {
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : text) {
        bytes += static_cast<char>(c.unicode() & 0xFF);
        bytes += static_cast<char>(c.unicode() >> 8);
    }
    return bytes;
}

} // namespace

// Qt Test runs the private slots as tests and finds the rows for a slot by adding _data to its
// name, so the two must be renamed together.
class TestRegFormat : public QObject {
    Q_OBJECT
private slots:
    void textsRoundTripByteForByte_data();
    void textsRoundTripByteForByte();
    void namesDifferingOnlyInCaseAreOne();
    void foreignValueTypesAreKept();
    void readsVersion5Utf16Files();
    void readsEveryRootKeyWithoutARootName();
    void readsTheFormsRegeditAccepts_data();
    void readsTheFormsRegeditAccepts();
    void rejectsDamagedFilesWithTheLine_data();
    void rejectsDamagedFilesWithTheLine();
    void readsLinesAcrossItsBlocks_data();
    void readsLinesAcrossItsBlocks();
    void writesLargeTreesToADevice();
    void findsEveryValueOfALargeKey();
    void manyDeletionsReadInLinearTime_data();
    void manyDeletionsReadInLinearTime();
    void removedKeysAndValuesCanComeBack();
};

void TestRegFormat::textsRoundTripByteForByte_data() {
    QTest::addColumn<QByteArray>("text");
    // True when Write is expected to put the text between quotes, false when it must fall back to
    // hex(1) bytes. Line breaks, control characters, zero bytes and invalid UTF-8 call for hex;
    // quotes and backslashes do not, since they can be escaped.
    QTest::addColumn<bool>("plain");
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("longer than 255") << QByteArray(300, 'x') << true;
    QTest::newRow("above 127 in UTF-8") << QByteArray("caf\xc3\xa9 \xe2\x82\xac") << true;
    QTest::newRow("quotes") << QByteArray("say \"hi\" \"") << true;
    // The text ends in a backslash. Written without doubling, it would escape the closing quote
    // and leave the text unterminated.
    QTest::newRow("backslashes") << QByteArray("C:\\dir\\ \\\\ end\\") << true;
    QTest::newRow("CR LF, LF and CR") << QByteArray("a\r\nb\nc\rd") << false;
    QTest::newRow("tab") << QByteArray("a\tb") << false;
    QTest::newRow("invalid UTF-8") << QByteArray("caf\xe9 \xff\xc3") << false;
    QTest::newRow("overlong UTF-8") << QByteArray("\xc0\xaf") << false;
    // These bytes follow the three-byte pattern but would decode to U+D800, a surrogate, which
    // UTF-8 does not allow.
    QTest::newRow("surrogate in UTF-8") << QByteArray("\xed\xa0\x80") << false;
    QTest::newRow("looks like a comment") << QByteArray("; not a comment") << true;
    QTest::newRow("looks like a key") << QByteArray("[HKEY_LOCAL_MACHINE\\x]") << true;
    QTest::newRow("long with line breaks") << QByteArray(500, '\n') << false;
    // The length is given because a QByteArray made from the literal alone would stop at the zero
    // byte.
    QTest::newRow("zero byte inside") << QByteArray("a\0b", 3) << false;
    // Long texts are checked eight bytes at a time: a character that needs
    // a second look anywhere in a word must be found.
    QTest::newRow("DEL inside a long text") << QByteArray("abcdefghijklm\x7fnopqrstu") << false;
    // The control character has index 8, the first byte of the second word. The rows around it try
    // other places: index 13 for DEL, index 16 for the quote and index 7, the last byte of the
    // first word, for the backslash.
    QTest::newRow("control after eight bytes") << QByteArray("abcdefgh\x1fijklmnop") << false;
    QTest::newRow("quote after sixteen bytes") << QByteArray("abcdefghijklmnop\"qrstuvwx") << true;
    QTest::newRow("backslash ending a word") << QByteArray("abcdefg\\hijklmno") << true;
    QTest::newRow("UTF-8 after eight bytes") << QByteArray("abcdefgh\xc3\xa9ijklmnop") << true;
    QTest::newRow("invalid UTF-8 late in a long text") << QByteArray(40, 'a') + "\xff" << false;
}

void TestRegFormat::textsRoundTripByteForByte() {
    QFETCH(QByteArray, text);
    QFETCH(bool, plain);
    RegKey root(Root);
    RegKey *key = root.AddChild("Software")->AddChild("Plenwick");
    key->SetValue("Name", REG_SZ, text);
    key->SetValue(text.isEmpty() ? "0" : "1", REG_SZ, text);

    const QByteArray file = RegFormat::Write(root, Root);
    // The round trip alone would pass with either form, so this checks which one the writer chose.
    QCOMPARE(file.contains("\"Name\"=hex(1):"), !plain);
    const auto back = Read(file);
    const RegValue *value = back->Child("Software")->Child("Plenwick")->Value("Name");
    QVERIFY(value);
    QCOMPARE(value->Type, quint32(REG_SZ));
    QCOMPARE(value->Data, text);
    QVERIFY(back->SameAs(root));
    // Writing the tree that was read must give the same bytes again, so repeated loading and
    // saving does not alter a file.
    QCOMPARE(RegFormat::Write(*back, Root), file);
}

void TestRegFormat::namesDifferingOnlyInCaseAreOne() {
    RegKey root(Root);
    RegKey *key = root.AddChild("Software")->AddChild("Plenwick");
    // AddChild returns the existing key when the name differs only in case, hence the comparison
    // of pointers and not just of names.
    QCOMPARE(root.AddChild("SOFTWARE")->AddChild("plenwick"), key);
    key->SetValue("No Lists", REG_DWORD, QByteArray("\x01\0\0\0", 4));
    key->SetValue("NO LISTS", REG_DWORD, QByteArray("\x02\0\0\0", 4));
    // The names are Été and éTÉ in UTF-8, so folding has to cover letters outside ASCII. With
    // ASCII folding alone they would count as two values and the size below would be 3.
    key->SetValue("\xc3\x89t\xc3\xa9", REG_SZ, "a");
    key->SetValue("\xc3\xa9T\xc3\x89", REG_SZ, "b");
    QCOMPARE(key->Values().size(), size_t(2));
    // The second SetValue replaced the data but left the name as first written.
    QCOMPARE(key->Values()[0].Name, AnsiString("No Lists"));
    QCOMPARE(key->Values()[0].Data, QByteArray("\x02\0\0\0", 4));
    QCOMPARE(key->Values()[1].Data, QByteArray("b"));

    // Written case is kept; a file in other case reads into the same keys.
    const auto back = Read("REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\Plenwick]\n\"A\"=dword:1\n"
                           "[hkey_local_machine\\SOFTWARE\\PLENWICK]\n\"a\"=dword:2\n");
    QCOMPARE(back->Children().size(), size_t(1));
    const RegKey *plenwick = back->Child("software")->Child("plenwick");
    QCOMPARE(plenwick->Name(), AnsiString("Plenwick"));
    QCOMPARE(plenwick->Values().size(), size_t(1));
    QCOMPARE(plenwick->Values()[0].Name, AnsiString("A"));
    QCOMPARE(plenwick->Values()[0].Data, QByteArray("\x02\0\0\0", 4));
}

// The input is laid out just as Write lays it out, with a blank line after the header and after
// each key, so the final comparison shows any type, byte, order or empty key that was lost. The
// value called "Short dword" has two bytes instead of four and has to stay in the hex(4) form, as
// dword: always stands for four bytes.
void TestRegFormat::foreignValueTypesAreKept() {
    const QByteArray file = "REGEDIT4\n\n"
                            "[HKEY_LOCAL_MACHINE\\Software]\n\n"
                            "[HKEY_LOCAL_MACHINE\\Software\\Other]\n"
                            "@=\"default\"\n"
                            "\"Binary\"=hex:00,ff,10\n"
                            "\"Multi\"=hex(7):61,00,62,00,00\n"
                            "\"Qword\"=hex(b):01,02,03,04,05,06,07,08\n"
                            "\"None\"=hex(0):\n"
                            "\"Expand\"=hex(2):25,48,4f,4d,45,25,00\n"
                            "\"Short dword\"=hex(4):01,02\n"
                            "\"Odd type\"=hex(abcdef01):2a\n\n"
                            "[HKEY_LOCAL_MACHINE\\Software\\Other\\Empty]\n\n";
    const auto tree = Read(file);
    const RegKey *other = tree->Child("Software")->Child("Other");
    QCOMPARE(other->Value("Qword")->Type, quint32(REG_QWORD));
    QCOMPARE(other->Value("Odd type")->Type, quint32(0xabcdef01));
    // The value written as @ is the key's default value, which is found under the empty name.
    QCOMPARE(other->Value("")->Data, QByteArray("default"));
    QVERIFY(other->Child("Empty"));
    QCOMPARE(RegFormat::Write(*tree, Root), file);
}

// An export of the whole registry, as regedit makes it, holds several root
// keys; read without a root name, each is a subkey of the tree's top.
void TestRegFormat::readsEveryRootKeyWithoutARootName() {
    const QByteArray file = "REGEDIT4\n\n"
                            "[HKEY_CURRENT_USER\\Software\\A]\n\"x\"=\"1\"\n\n"
                            "[HKEY_LOCAL_MACHINE\\Software\\B]\n\"y\"=dword:2\n\n"
                            "[HKEY_CURRENT_USER\\Software\\Gone]\n\n"
                            "[-HKEY_CURRENT_USER\\Software\\Gone]\n";
    // With an empty root name the path is not cut: HKEY_CURRENT_USER becomes a child of the top.
    // The file returns to that root after HKEY_LOCAL_MACHINE, and the count of 2 shows that the
    // later sections joined the first.
    const auto tree = RegFormat::Read(file, QStringLiteral("all.reg"), {});
    QCOMPARE(tree->Children().size(), size_t(2));
    QCOMPARE(tree->Child("HKEY_CURRENT_USER")->Child("Software")->Child("A")->Value("x")->Data,
             QByteArray("1"));
    QVERIFY(tree->Child("HKEY_LOCAL_MACHINE")->Child("Software")->Child("B")->Value("y"));
    QVERIFY(!tree->Child("HKEY_CURRENT_USER")->Child("Software")->Child("Gone"));
    QVERIFY(tree->Values().empty());

    // A whole root key cannot be deleted, nor a key have no root.
    for (const QByteArray &line : {QByteArray("[-HKEY_CURRENT_USER]"), QByteArray("[]")}) {
        try {
            RegFormat::Read("REGEDIT4\n" + line + "\n", QStringLiteral("all.reg"), {});
            QFAIL(line.constData());
        } catch (const ERegistryFileError &e) {
            QCOMPARE(e.Line(), 2);
        }
    }
}

// Data from UTF-16 files is held as UTF-8 in the tree, so the rest of the program sees the same
// bytes whichever kind of file was read.
void TestRegFormat::readsVersion5Utf16Files() {
    const QString text =
        QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"
                       "[HKEY_LOCAL_MACHINE\\Software\\Plenwick]\r\n"
                       "\"Name\"=\"Zo\u00eb \u20ac\"\r\n"
                       "\"No Lists\"=dword:00000002\r\n"
                       "; hex(2) holds UTF-16 in these files\r\n"
                       "\"Path\"=hex(2):25,00,48,00,4f,00,4d,00,45,00,25,00,e9,00,00,00\r\n"
                       "\"Bytes\"=hex:01,02\r\n");
    const auto tree = Read(Utf16File(text));
    const RegKey *key = tree->Child("Software")->Child("Plenwick");
    QVERIFY(key);
    QCOMPARE(key->Value("Name")->Data, QByteArray("Zo\xc3\xab \xe2\x82\xac"));
    QCOMPARE(key->Value("No Lists")->Data, QByteArray("\x02\0\0\0", 4));
    QCOMPARE(key->Value("Path")->Type, quint32(REG_EXPAND_SZ));
    // The pair e9,00 is é and turns into C3 A9, while the closing 00,00 is the terminator and is
    // not part of the data.
    QCOMPARE(key->Value("Path")->Data, QByteArray("%HOME%\xc3\xa9"));
    // Plain hex is binary, not text, so its two bytes must not be taken for a UTF-16 unit.
    QCOMPARE(key->Value("Bytes")->Data, QByteArray("\x01\x02"));
}

void TestRegFormat::readsTheFormsRegeditAccepts_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");
    // This is the exact output of Write, so it can serve as both input and expectation. The value
    // y holds a line feed and therefore appears as hex(1), with the terminating zero that the tree
    // itself does not store.
    const QByteArray canonical = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=\"1\"\n"
                                 "\"y\"=hex(1):61,0a,00\n\n";
    QTest::newRow("LF") << canonical << canonical;
    // QByteArray::replace changes its object in place, so the line ends are replaced in a copy and
    // canonical stays usable as the expected result.
    QByteArray crlf = canonical;
    QTest::newRow("CR LF") << crlf.replace("\n", "\r\n") << canonical;
    QByteArray cr = canonical;
    QTest::newRow("CR") << cr.replace("\n", "\r") << canonical;
    QTest::newRow("UTF-8 byte-order mark") << "\xEF\xBB\xBF" + canonical << canonical;
    QTest::newRow("comments, blank lines, spaces, continuation")
        << QByteArray("REGEDIT4\n; a comment\n\n   \n  [HKEY_LOCAL_MACHINE\\A]  \n"
                      "  ; another\n\"x\" = \"1\"\n\"y\"=hex(1):61,\\\n     0a,\\\n  00\n")
        << canonical;
    // The deletion of "Z" removes "z", as names ignore case, and deleting a value that does not
    // exist is no error.
    QTest::newRow("value deleted")
        << QByteArray("REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=\"1\"\n\"z\"=\"2\"\n"
                      "\"y\"=hex(1):61,0a,00\n\"Z\"=-\n\"missing\"=-\n")
        << canonical;
    // Deleting b takes B and its subkey C away. The value after it belongs to the deleted key: it
    // must neither bring B back nor fall into A, the last key still there.
    QTest::newRow("key deleted with its subkeys; values after it ignored")
        << QByteArray("REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=\"1\"\n\"y\"=hex(1):61,0a,00\n"
                      "[HKEY_LOCAL_MACHINE\\B\\C]\n\"q\"=dword:1\n[-HKEY_LOCAL_MACHINE\\b]\n"
                      "\"ignored\"=\"v\"\n[-HKEY_LOCAL_MACHINE\\Missing\\Key]\n")
        << canonical;
    QTest::newRow("text without its zero byte gains it")
        << QByteArray("REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=hex(1):31\n\"y\"=hex(1):61,0a\n")
        << canonical;
    // A dword may have fewer than eight digits and is written back padded, so a becomes 0000000a.
    // The comma at the end adds no byte. The values keep the order of the file, d before b.
    QTest::newRow("short dword, trailing comma")
        << QByteArray("REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"d\"=dword:a\n\"b\"=hex:1,\n")
        << QByteArray(
               "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\A]\n\"d\"=dword:0000000a\n\"b\"=hex:01\n\n");
}

void TestRegFormat::readsTheFormsRegeditAccepts() {
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    QCOMPARE(RegFormat::Write(*Read(input), Root), expected);
}

void TestRegFormat::rejectsDamagedFilesWithTheLine_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("line");
    const QByteArray head = "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n";
    QTest::newRow("empty file") << QByteArray() << 1;
    QTest::newRow("not a registry file") << QByteArray("hello\n") << 1;
    QTest::newRow("binary garbage") << QByteArray("\x00\x01\x02\xff", 4) << 1;
    QTest::newRow("value before any key") << QByteArray("REGEDIT4\n\"x\"=\"1\"\n") << 2;
    QTest::newRow("neither key nor value") << head + "\"x\"=\"1\"\nrubbish\n" << 4;
    QTest::newRow("unterminated text") << head + "\"x\"=\"1\n" << 3;
    QTest::newRow("text then more") << head + "\"x\"=\"1\" 2\n" << 3;
    QTest::newRow("unknown escape") << head + "\"x\"=\"\\n\"\n" << 3;
    QTest::newRow("no equals sign") << head + "\"x\" \"1\"\n" << 3;
    QTest::newRow("unknown kind") << head + "\"x\"=qword:1\n" << 3;
    QTest::newRow("dword too long") << head + "\"x\"=dword:123456789\n" << 3;
    QTest::newRow("dword not hex") << head + "\"x\"=dword:12g4\n" << 3;
    QTest::newRow("bad hex byte in a continuation")
        << head + "\"ok\"=dword:1\n\"x\"=hex:01,\\\n  02,zz\n"
        << 4;
    QTest::newRow("continuation past the end") << head + "\"x\"=hex:01,\\\n" << 3;
    QTest::newRow("bad hex type") << head + "\"x\"=hex(z):01\n" << 3;
    QTest::newRow("key without bracket") << head + "[HKEY_LOCAL_MACHINE\\B\n" << 3;
    QTest::newRow("key of another root") << head + "[HKEY_CURRENT_USER\\B]\n" << 3;
    QTest::newRow("empty key name") << head + "[HKEY_LOCAL_MACHINE\\\\B]\n" << 3;
    // Deeper than the registry allows.
    QTest::newRow("key 513 levels deep") << head + "[HKEY_LOCAL_MACHINE" + QByteArray(513, 'a').replace("a", "\\a") + "]\n" << 3;
    QTest::newRow("CR endings counted")
        << QByteArray("REGEDIT4\r[HKEY_LOCAL_MACHINE\\A]\r?\r") << 3;
    QTest::newRow("UTF-16 without header")
        << Utf16File(QStringLiteral("[HKEY_LOCAL_MACHINE\\A]\r\n")) << 1;
    QTest::newRow("UTF-16 bad surrogate on line 3")
        << Utf16File(QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n\"x\"=\"") +
                     QChar(0xD800) + QStringLiteral("\"\r\n"))
        << 3;
    // Three bytes cannot be split into 16-bit units, so the text is refused instead of being cut
    // short.
    QTest::newRow("UTF-16 odd-length hex text")
        << Utf16File(
               QStringLiteral("Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\A]\n"
                              "\"x\"=hex(1):41,00,00\n"))
        << 3;
}

void TestRegFormat::rejectsDamagedFilesWithTheLine() {
    QFETCH(QByteArray, input);
    QFETCH(int, line);
    // Only ERegistryFileError is caught: an exception of another type does not pass for a proper
    // rejection.
    try {
        Read(input);
        QFAIL("a damaged file was accepted");
    } catch (const ERegistryFileError &e) {
        QCOMPARE(e.Line(), line);
        QCOMPARE(e.FileName(), QStringLiteral("test.reg"));
        QVERIFY2(e.Message().contains(QStringLiteral("'test.reg'")) &&
                     e.Message().contains(QStringLiteral("line %1").arg(line)),
                 qPrintable(e.Message()));
    }
}

// A file is read a mebibyte at a time: lines that straddle a block, a CR LF
// split between two blocks and a line longer than a block must all read as
// they would from one piece.
void TestRegFormat::readsLinesAcrossItsBlocks_data() {
    QTest::addColumn<QByteArray>("eol");
    QTest::addColumn<int>("textLength");
    QTest::newRow("LF, short texts") << QByteArray("\n") << 1000;
    QTest::newRow("CR LF, short texts") << QByteArray("\r\n") << 1000;
    QTest::newRow("CR, short texts") << QByteArray("\r") << 1000;
    QTest::newRow("CR LF, texts longer than a block") << QByteArray("\r\n") << 1500000;
}

void TestRegFormat::readsLinesAcrossItsBlocks() {
    QFETCH(QByteArray, eol);
    // The lengths are chosen against the block of 1,048,576 bytes: 1,000 puts many lines in a
    // block, while a text of 1,500,000 is longer than the block and has to be put together from
    // several reads.
    QFETCH(int, textLength);
    RegKey root(Root);
    RegKey *key = root.AddChild("A");
    // Lengths that vary, so that line ends fall at many offsets of a block.
    for (int i = 0; i < 3 * (1 << 20) / textLength + 3; ++i)
        key->SetValue(QByteArray::number(i), REG_SZ,
                      QByteArray(textLength + i % 7, static_cast<char>('a' + i % 26)));
    QByteArray file = RegFormat::Write(root, Root);
    // Guards the setup. For texts of 1,000 bytes the loop makes 3145 + 3 = 3148 values, just over
    // three mebibytes, so the reader has to cross several block borders.
    QVERIFY(file.size() > 3 * (1 << 20));
    // The names are digits and the texts letters, so the only line feeds in the file are its line
    // ends.
    file.replace("\n", eol);
    if (eol.startsWith('\r') && textLength < (1 << 20)) {
        // A comment line moves a line's CR to the last byte of the first
        // block, where the reader cannot yet tell CR from CR LF.
        const qsizetype last = (1 << 20) - 1;
        // The search starts ten bytes before the block's last byte, so the gap is at least 10 and
        // the inserted comment line has room for its semicolon and line end.
        const qsizetype cr = file.lastIndexOf('\r', last - 10);
        const qsizetype lineStart = file.lastIndexOf(eol, cr - 1) + eol.size();
        const qsizetype gap = last - cr;
        // The inserted line is exactly gap bytes long and goes in before the line that ends at cr,
        // which moves that CR to last. With CR LF and a gap of 10 it is one semicolon, seven z and
        // two bytes of line end.
        file.insert(lineStart, ';' + QByteArray(gap - 1 - eol.size(), 'z') + eol);
        QCOMPARE(file.at(last), '\r');
        // For CR LF, the LF must be the first byte of the second block. For CR alone, both sides
        // are empty.
        QCOMPARE(file.mid(last + 1, eol.size() - 1), eol.mid(1));
    }
    const auto back = Read(file);
    QVERIFY(back->SameAs(root));
}

// A tree larger than the writer's block goes to the device in pieces, the
// same bytes as written whole; a device that fails is reported.
void TestRegFormat::writesLargeTreesToADevice() {
    RegKey root(Root);
    RegKey *key = root.AddChild("Software")->AddChild("Plenwick");
    for (int i = 0; i < 20000; ++i)
        key->SetValue(QByteArray::number(i), REG_SZ, QByteArray(100 + i % 50, 'x'));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(RegFormat::Write(root, Root, buffer));
    // The 20,000 texts of 100 to 149 bytes come to about 2.5 million bytes, which puts the output
    // above two mebibytes.
    QVERIFY(buffer.data().size() > 2 * (1 << 20));
    QCOMPARE(buffer.data(), RegFormat::Write(root, Root));

    // A buffer opened only for reading refuses writes and so stands in for a failing device, such
    // as a full disk. Write has to report this through its result.
    QBuffer readOnly;
    readOnly.open(QIODevice::ReadOnly);
    QVERIFY(!RegFormat::Write(root, Root, readOnly));
}

// A key holds a value per task: its index must find every value after it
// grew, after values were replaced under other case and after removals.
void TestRegFormat::findsEveryValueOfALargeKey() {
    RegKey key("A");
    std::map<QByteArray, QByteArray> expected; // by folded name
    QList<QByteArray> order;
    // Sets a value and records what the key should then hold. The order list keeps the name as
    // first written and gains an entry only for a new name, because replacing a value moves and
    // renames nothing. The count must be taken before expected is assigned, since operator[] would
    // insert the name.
    const auto set = [&](const QByteArray &name, const QByteArray &data) {
        key.SetValue(name, REG_SZ, data);
        if (!expected.count(name.toLower()))
            order.append(name);
        expected[name.toLower()] = data;
    };
    for (int i = 0; i < 5000; ++i)
        set(QByteArray::number(i), "v" + QByteArray::number(i));
    for (int i = 0; i < 5000; i += 7)
        set("Name" + QByteArray::number(i), "n");
    for (int i = 0; i < 5000; i += 7)
        set("NAME" + QByteArray::number(i), "N" + QByteArray::number(i));
    for (int i = 0; i < 5000; i += 3) {
        QVERIFY(key.RemoveValue(QByteArray::number(i)));
        expected.erase(QByteArray::number(i));
        order.removeOne(QByteArray::number(i));
    }
    // The value was removed in the loop above, so a second removal returns false. Setting it again
    // appends it to the end of the order, not to its old place.
    QVERIFY(!key.RemoveValue("0"));
    set("0", "back");

    // The sum is 5000 + 715 names, less 1667 removed, plus the one set again: 4049.
    QCOMPARE(key.Values().size(), expected.size());
    for (size_t i = 0; i < key.Values().size(); ++i)
        QCOMPARE(key.Values()[i].Name, order[static_cast<qsizetype>(i)]);
    for (const auto &[folded, data] : expected) {
        // The lookup uses upper case, so a value stored as "Name7" has to be found as "NAME7".
        const RegValue *value = key.Value(folded.toUpper());
        QVERIFY2(value, folded.constData());
        QCOMPARE(value->Data, data);
    }
    QVERIFY(!key.Value("3"));
    QVERIFY(!key.Value("5000"));
}

void TestRegFormat::manyDeletionsReadInLinearTime_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("valuesLeft");
    QTest::addColumn<int>("keysLeft");
    const int n = 50000;
    const QByteArray head = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Plenwick]\n";
    QByteArray values = head;
    for (int i = 0; i < n; ++i)
        values += "\"v" + QByteArray::number(i) + "\"=\"x\"\n";
    for (int i = 0; i < n; ++i)
        values += "\"v" + QByteArray::number(i) + "\"=-\n";
    values += "\"kept\"=\"y\"\n";
    // The last two columns are the values and subkeys left in Plenwick: only "kept" outlives the
    // deletions.
    QTest::newRow("50,000 value deletions") << values << 1 << 0;

    QByteArray keys = head;
    for (int i = 0; i < n; ++i)
        keys += "[HKEY_LOCAL_MACHINE\\Software\\Plenwick\\k" + QByteArray::number(i) + "]\n";
    for (int i = 0; i < n; ++i)
        keys += "[-HKEY_LOCAL_MACHINE\\Software\\Plenwick\\k" + QByteArray::number(i) + "]\n";
    keys += "[HKEY_LOCAL_MACHINE\\Software\\Plenwick\\kept]\n";
    QTest::newRow("50,000 key deletions") << keys << 0 << 1;

    // Each one added and deleted in turn, the worst case for a key that
    // closes its holes too eagerly.
    QByteArray alternating = head;
    for (int i = 0; i < n; ++i) {
        // The value "a" is added after those already there, then "b" with a new number, then "a"
        // is deleted, so from the second turn on the removal leaves a hole between kept values.
        alternating += "\"a\"=\"1\"\n\"b" + QByteArray::number(i) + "\"=\"2\"\n\"a\"=-\n";
        // The key is named again at the end because values that follow a deleted key are ignored;
        // without it, the next turn's values would be lost.
        alternating += "[HKEY_LOCAL_MACHINE\\Software\\Plenwick\\x]\n"
                       "[-HKEY_LOCAL_MACHINE\\Software\\Plenwick\\x]\n"
                       "[HKEY_LOCAL_MACHINE\\Software\\Plenwick]\n";
    }
    QTest::newRow("adding and deleting in turn") << alternating << n << 0;
}

// Each deletion costs the same however many values or keys the key holds:
// a file of a megabyte or two is read in well under a second, not in
// minutes as when every deletion rebuilt the key's index.
void TestRegFormat::manyDeletionsReadInLinearTime() {
    QFETCH(QByteArray, file);
    QFETCH(int, valuesLeft);
    QFETCH(int, keysLeft);
    QElapsedTimer timer;
    timer.start();
    const auto root = Read(file);
    // Taken right after the first read, so neither building the file nor the second read below
    // counts towards the limit.
    const qint64 elapsed = timer.elapsed();
    const RegKey *key = root->Child("Software")->Child("Plenwick");
    QCOMPARE(key->Values().size(), size_t(valuesLeft));
    QCOMPARE(key->Children().size(), size_t(keysLeft));
    // These names are absent in all the rows: the first two delete them, and the third never uses
    // them.
    QVERIFY(!key->Value("v0"));
    QVERIFY(!key->Child("k0"));
    // Read back, the file is the same tree.
    QVERIFY(Read(RegFormat::Write(*root, Root))->SameAs(*root));
    // Generous for a loaded machine and a sanitizer build: the quadratic
    // reader took minutes.
    QVERIFY2(elapsed < 10000, qPrintable(QStringLiteral("%1 ms").arg(elapsed)));
    // The casts match %lld on platforms where qsizetype or qint64 is a different type.
    qInfo("read %lld bytes in %lld ms", static_cast<long long>(file.size()),
          static_cast<long long>(elapsed));
}

// A value or subkey removed and made again is a new one, at the end; those
// kept keep their order and are all found, however the removals fell.
void TestRegFormat::removedKeysAndValuesCanComeBack() {
    RegKey key("K");
    for (int i = 0; i < 100; ++i) {
        key.SetValue("v" + QByteArray::number(i), REG_SZ, QByteArray::number(i));
        key.AddChild("k" + QByteArray::number(i));
    }
    for (int i = 0; i < 100; i += 2) {
        // Removal ignores case, as lookup does. The second attempt, in the original case, must
        // return false, which shows that no stale entry was left to be found.
        QVERIFY(key.RemoveValue("V" + QByteArray::number(i)));
        QVERIFY(key.RemoveChild("K" + QByteArray::number(i)));
        QVERIFY(!key.RemoveValue("v" + QByteArray::number(i)));
        QVERIFY(!key.RemoveChild("k" + QByteArray::number(i)));
    }
    key.SetValue("v0", REG_SZ, "again");
    key.AddChild("k0");
    // Half of the 100 were removed and one came back: 100 - 50 + 1 = 51.
    QCOMPARE(key.Values().size(), size_t(51));
    QCOMPARE(key.Children().size(), size_t(51));
    QCOMPARE(key.Values().front().Name, AnsiString("v1"));
    QCOMPARE(key.Values().back().Name, AnsiString("v0"));
    QCOMPARE(key.Values().back().Data, QByteArray("again"));
    QCOMPARE(key.Children().front()->Name(), AnsiString("k1"));
    QCOMPARE(key.Children().back()->Name(), AnsiString("k0"));
    for (int i = 1; i < 100; i += 2) {
        QVERIFY(key.Value("v" + QByteArray::number(i)));
        // Checks the data and not only that a value is found, since an index left pointing at old
        // positions could return a neighbour.
        QCOMPARE(key.Value("v" + QByteArray::number(i))->Data, QByteArray::number(i));
        QVERIFY(key.Child("k" + QByteArray::number(i)));
    }
    // All removed, then one added: the key is as new.
    for (int i = 1; i < 100; i += 2) {
        QVERIFY(key.RemoveValue("v" + QByteArray::number(i)));
        QVERIFY(key.RemoveChild("k" + QByteArray::number(i)));
    }
    QVERIFY(key.RemoveValue("v0"));
    QVERIFY(key.RemoveChild("k0"));
    QVERIFY(key.Values().empty());
    QVERIFY(key.Children().empty());
    // A key that was emptied by removals must still index new values: "z" is the only one, and is
    // found as "Z".
    key.SetValue("z", REG_DWORD, QByteArray(4, '\0'));
    QCOMPARE(key.Values().size(), size_t(1));
    QVERIFY(key.Value("Z"));
}

// Starts the tests without a GUI application, so they also run on a machine with no display.
QTEST_GUILESS_MAIN(TestRegFormat)
#include "tst_regformat.moc"
