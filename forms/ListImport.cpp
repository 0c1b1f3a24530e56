#include "ListImport.h"

#include "RegFile.h"
#include "RegFormat.h"
#include "TRegistry.h"
#include "WineRegFormat.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

const AnsiString StoreRoot = "HKEY_LOCAL_MACHINE";
const QList<AnsiString> StorePath = {"Software", "Plenwick"};

// Where bounds that are on no screen put the window at the next start: in
// the corner, as on a first run.
constexpr int NoPlace = -32000;

QString Quoted(const QString &path) {
    return QLatin1Char('\'') + path + QLatin1Char('\'');
}

// The bytes that tell a registry file by its header.
constexpr qint64 HeadBytes = 200;
// An import file is read whole. A regedit export of a whole registry is a
// few hundred MB; a larger file is refused before any of it is read.
constexpr qint64 MaxImportBytes = qint64(1) << 30;

// A header of either kind of regedit export, or of Wine's registry files.
bool IsRegistryFile(const QByteArray &bytes) {
    if (WineRegFormat::IsWineFile(bytes))
        return true;
    QByteArray head = bytes.first(qMin<qsizetype>(bytes.size(), 200));
    if (head.startsWith("\xFF\xFE")) {
        QStringDecoder decoder(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
        head = QString(decoder(head.sliced(2, (head.size() - 2) & ~qsizetype(1)))).toUtf8();
    } else if (head.startsWith("\xEF\xBB\xBF")) {
        head.remove(0, 3);
    }
    return head.startsWith("REGEDIT4") || head.startsWith("Windows Registry Editor Version 5.00");
}

const RegKey *Find(const RegKey &top, const QList<AnsiString> &path) {
    const RegKey *key = &top;
    for (const AnsiString &name : path) {
        key = key->Child(name);
        if (!key)
            return nullptr;
    }
    return key;
}

// Texts of a REGEDIT4 export are in the Windows code page of the machine
// that made it, almost always Windows-1252; this program keeps UTF-8. A text
// that is already valid UTF-8 (from every other kind of file) stays as it is.
AnsiString FromWindowsText(const AnsiString &text) {
    if (IsValidUtf8(text))
        return text;
    // Windows-1252 is Latin-1 but for 0x80 to 0x9F.
    static const char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    QString out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        out += byte >= 0x80 && byte < 0xA0 ? QChar(high[byte - 0x80]) : QChar(byte);
    }
    return out.toUtf8();
}

std::unique_ptr<RegKey> ReadRegistryFile(const QString &path) {
    // A device or a pipe (/dev/zero) could be read for ever.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        throw EImportError(
            QCoreApplication::translate("ListImport", "%1 is not a file. Nothing was imported.")
                .arg(Quoted(path)));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EImportError(QCoreApplication::translate("ListImport", "%1 cannot be read: %2.")
                               .arg(Quoted(path), file.errorString()));
    // Its head first: a file that is no registry file is refused unread.
    if (!IsRegistryFile(file.peek(HeadBytes)))
        throw EImportError(QCoreApplication::translate(
                               "ListImport", "%1 is not a registry file: it is neither an export "
                                             "of regedit nor a Wine system.reg or user.reg. "
                                             "Nothing was imported.")
                               .arg(Quoted(path)));
    if (file.size() > MaxImportBytes)
        throw EImportError(QCoreApplication::translate(
                               "ListImport", "%1 holds %2 MB, more than the %3 MB of the largest "
                                             "registry file Plenwick imports. Export only the "
                                             "Plenwick key with regedit, and import that file. "
                                             "Nothing was imported.")
                               .arg(Quoted(path))
                               .arg(file.size() >> 20)
                               .arg(MaxImportBytes >> 20));
    QByteArray bytes;
    try {
        bytes = file.readAll();
    } catch (const std::bad_alloc &) {
        throw EImportError(QCoreApplication::translate(
                               "ListImport", "%1 does not fit in memory. Nothing was imported.")
                               .arg(Quoted(path)));
    }
    if (bytes.size() != file.size())
        throw EImportError(QCoreApplication::translate("ListImport", "%1 cannot be read: %2.")
                               .arg(Quoted(path), file.errorString()));
    try {
        return WineRegFormat::IsWineFile(bytes) ? WineRegFormat::Read(bytes, path)
                                                : RegFormat::Read(bytes, path, {});
    } catch (const ERegistryFileError &e) {
        throw EImportError(QCoreApplication::translate(
                               "ListImport", "%1 is damaged at line %2: %3. Nothing was imported.")
                               .arg(Quoted(path))
                               .arg(e.Line())
                               .arg(e.Reason()));
    }
}

void SetInteger(RegKey &key, const AnsiString &name, int value) {
    QByteArray data(4, '\0');
    for (int i = 0; i < 4; ++i)
        data[i] = static_cast<char>((static_cast<quint32>(value) >> (8 * i)) & 0xFF);
    key.SetValue(name, REG_DWORD, data);
}

// The values the store's load reads before its lists: when one of them is
// missing or of the wrong type, the next start stops there.
void CheckStoreSettings(const RegKey &key) {
    for (const char *name : {"Left", "Top", "Width", "Height", "sortlist1", "stayontop"})
        TRegistry::IntegerValue(&key, name);
}

// The store with no lists, as a first run makes it. Its window has no place
// yet: the next start puts it in the corner of the screen it starts on.
void WriteFirstRunValues(RegKey &key) {
    SetInteger(key, "No Lists", 0);
    SetInteger(key, "sortlist1", 1);
    SetInteger(key, "sortlist2", 1);
    SetInteger(key, "stayontop", 1);
    SetInteger(key, "Left", NoPlace);
    SetInteger(key, "Top", NoPlace);
    SetInteger(key, "Width", 203);
    SetInteger(key, "Height", 412);
}

} // namespace

QStringList ImportKeyLocations() {
    return {
        QStringLiteral(
            "HKEY_CURRENT_USER\\Software\\Classes\\VirtualStore\\MACHINE\\SOFTWARE\\WOW6432Node\\"
            "Plenwick"),
        QStringLiteral(
            "HKEY_CURRENT_USER\\Software\\Classes\\VirtualStore\\MACHINE\\SOFTWARE\\Plenwick"),
        QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\WOW6432Node\\Plenwick"),
        QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Plenwick"),
    };
}

ListsToImport ReadListsFromKey(const RegKey &key) {
    ListsToImport result;
    try {
        const int count = TRegistry::IntegerValue(&key, "No Lists");
        for (int i = 0; i < count; ++i) {
            // A missing subkey reads as an empty one: no name, and no
            // "Tasks", which stops the reading.
            const RegKey *list = key.Child(AnsiString::number(i));
            ImportedList imported{FromWindowsText(TRegistry::StringValue(list, "Name")), {}};
            const int tasks = TRegistry::IntegerValue(list, "Tasks");
            // A missing task is an empty one; but a count beyond all the
            // values the key holds is damage, not tasks.
            if (tasks > static_cast<qsizetype>(list->Values().size()))
                throw ERegistryException(
                    QCoreApplication::translate("ListImport",
                                                "List %1 counts %n task(s) but holds %2 values",
                                                nullptr, tasks)
                        .arg(i)
                        .arg(list->Values().size()));
            imported.Tasks.reserve(qMax(tasks, 0));
            for (int j = 0; j < tasks; ++j)
                imported.Tasks.append(
                    FromWindowsText(TRegistry::StringValue(list, AnsiString::number(j))));
            result.Lists.append(std::move(imported));
        }
    } catch (const ERegistryException &e) {
        result.StoppedAt = e.Message();
    }
    return result;
}

ListsToImport ReadListsToImport(const QString &path) {
    const std::unique_ptr<RegKey> tree = ReadRegistryFile(path);
    const QStringList locations = ImportKeyLocations();
    // A key without "No Lists" is taken only when no other one is there.
    const RegKey *found = nullptr;
    QString foundAt;
    for (const QString &location : locations) {
        const RegKey *key = Find(*tree, location.toUtf8().split('\\'));
        if (key && (!found || (!found->Value("No Lists") && key->Value("No Lists")))) {
            found = key;
            foundAt = location;
        }
    }
    if (!found)
        throw EImportError(QCoreApplication::translate(
                               "ListImport", "%1 holds no lists of Plenwick: it has none of the "
                                             "keys\n  %2\nNothing was imported.")
                               .arg(Quoted(path), locations.join(QStringLiteral("\n  "))));
    ListsToImport result = ReadListsFromKey(*found);
    result.Key = foundAt;
    return result;
}

int AppendListsToStore(const QList<ImportedList> &lists) {
    const RegFile store(TRegistry::FileName(HKEY_LOCAL_MACHINE), StoreRoot);
    std::unique_ptr<RegKey> root;
    try {
        root = store.Load();
    } catch (const ERegistryFileError &e) {
        throw EImportError(
            QCoreApplication::translate(
                "ListImport",
                "%1 Start Plenwick once: it keeps the damaged file aside. Nothing was imported.")
                .arg(e.Message()));
    }
    if (!store.CanReplace())
        throw EImportError(QCoreApplication::translate(
                               "ListImport", "Your lists' file %1 cannot be written. Nothing was "
                                             "imported.")
                               .arg(Quoted(store.Path())));
    RegKey *key = root.get();
    bool created = false;
    for (const AnsiString &name : StorePath)
        key = key->AddChild(name, &created);
    int before = 0;
    if (created) {
        WriteFirstRunValues(*key);
    } else {
        // Lists added after a point where the next start stops reading
        // would not be shown, and its next save would drop them.
        ListsToImport own = ReadListsFromKey(*key);
        if (own.StoppedAt.isEmpty()) {
            try {
                CheckStoreSettings(*key);
            } catch (const ERegistryException &e) {
                own.StoppedAt = e.Message();
            }
        }
        if (!own.StoppedAt.isEmpty())
            throw EImportError(QCoreApplication::translate(
                                   "ListImport", "Your own lists in %1 cannot all be read (%2). "
                                                 "Start Plenwick once to keep what it can read, "
                                                 "then import again. Nothing was imported.")
                                   .arg(Quoted(store.Path()), own.StoppedAt));
        before = static_cast<int>(own.Lists.size());
    }
    for (qsizetype k = 0; k < lists.size(); ++k) {
        const AnsiString name = AnsiString::number(before + k);
        key->RemoveChild(name); // a leftover beyond "No Lists"
        RegKey *list = key->AddChild(name);
        list->SetValue("Name", REG_SZ, lists[k].Name);
        SetInteger(*list, "Tasks", static_cast<int>(lists[k].Tasks.size()));
        for (qsizetype j = 0; j < lists[k].Tasks.size(); ++j)
            list->SetValue(AnsiString::number(j), REG_SZ, lists[k].Tasks[j]);
    }
    SetInteger(*key, "No Lists", before + static_cast<int>(lists.size()));
    try {
        store.Save(*root);
    } catch (const ERegistryException &e) {
        throw EImportError(
            QCoreApplication::translate("ListImport", "%1 Nothing was imported.").arg(e.Message()));
    }
    return before;
}

QString ImportReport(const QString &path, const ListsToImport &imported) {
    const int count = static_cast<int>(imported.Lists.size());
    QString report =
        count == 0
            ? QCoreApplication::translate("ListImport", "No list was imported from %1 (key %2).")
                  .arg(Quoted(path), imported.Key)
            : QCoreApplication::translate(
                  "ListImport", "%n list(s) imported from %1 (key %2), after your own lists.",
                  nullptr, count)
                  .arg(Quoted(path), imported.Key);
    if (!imported.StoppedAt.isEmpty())
        report += QCoreApplication::translate(
                      "ListImport", "\nThe reading stopped at an error: %1. Lists after it were "
                                    "not imported.")
                      .arg(imported.StoppedAt);
    return report;
}
