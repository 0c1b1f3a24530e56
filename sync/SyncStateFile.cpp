/*
 * Turns the sync's state into a JSON file and back, field by field. Writing builds the whole
 * document in memory and then hands it over in one call to replace the old file. Reading is
 * strict: a wrong type, bad base64 or another version throws an Exception naming the file and the
 * spot, so a caller gets a complete state or none, while a missing file simply gives an empty
 * state. Writer and reader of one record sit in separate functions that share nothing but the key
 * names, so a key changed in one must change in the other.
 */
#include "SyncStateFile.h"

#include "Exception.h"
#include "RegFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

// The file is a JSON object:
//   {"version": 1, "server": URL, "user": ..., "home": URL,
//    "lastSync": ISO 8601 UTC or "", "lastError": ...,
//    "lists": [{"url", "name" (base64 bytes), "displayName", "syncToken",
//               "ctag", "tasks": [{"uid", "href", "etag", "text" (base64
//               bytes), "summary", "sortOrder" (integer)}],
//               "pastStates": [text ...], "replaced": [text ...],
//               "completed": [text ...]}],
//    "deleted": [{"id" (integer), "list" (base64), "tasks": [base64 ...],
//                 "task" (base64, absent for a list)}],
//    "reopened": [{"href", "uid", "list" (base64), "text" (base64)}],
//    "troubles": [{"kind", "list", "task", "runs" (integer), "told" (bool)}]}
// "deleted", "reopened", "troubles", "pastStates", "replaced" and
// "completed" may be missing (files of earlier versions). A trouble of a
// kind this Plenwick does not know is left out: it only decides what is told.
// Names and texts are the window's bytes, which need not be UTF-8, hence
// base64.
namespace Sync {

namespace {

// ReadState accepts exactly this number, so raising it makes it refuse the files already on disk.
// A key that may be absent is instead read behind Fields::Has, which lets older files load under
// the same version.
constexpr int Version = 1;

// A file that cannot be taken as the sync's state.
[[noreturn]] void Damaged(const QString &path, const QString &reason) {
    // Throwing, rather than returning an empty state, lets the caller tell a damaged file from a
    // first sync. Both values go into one arg() call, so a path that itself contains "%2" is not
    // filled in a second time.
    throw Exception(
        QCoreApplication::translate("SyncStateFile", "The sync's state in '%1' cannot be read: %2")
            .arg(path, reason));
}

// Reads the fields of one JSON object, checking each one's type.
class Fields {
public:
    // The path is kept by reference, so it must outlive this object; the readers below pass on
    // their own parameter, which does.
    Fields(const QJsonValue &value, QString where, const QString &path)
        : FWhere(std::move(where)), FPath(path) {
        // toObject() gives an empty object for any other type, and the error would then wrongly
        // blame the first key asked for.
        if (!value.isObject())
            Damaged(
                FPath,
                QCoreApplication::translate("SyncStateFile", "%1 is not an object").arg(FWhere));
        FObject = value.toObject();
    }
    // A missing key yields an undefined value, which is not a string, so absence fails just as a
    // wrong type does. Callers ask Has first for a key that may be missing.
    QString String(const QString &key) const {
        const QJsonValue value = FObject.value(key);
        if (!value.isString())
            Wrong(key, QT_TRANSLATE_NOOP("SyncStateFile", "\"%1\" of %2 is not a string"));
        return value.toString();
    }
    QByteArray Bytes(const QString &key) const {
        // Without the abort option the decoder skips characters that are not base64, and a damaged
        // name or text would quietly become other bytes.
        const auto decoded = QByteArray::fromBase64Encoding(
            String(key).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            Wrong(key, QT_TRANSLATE_NOOP("SyncStateFile", "\"%1\" of %2 is not base64"));
        return *decoded;
    }
    // Accepts whole numbers within qint64. For 1.5, toInteger() falls back to 0, which differs
    // from the value when compared, so it is refused; a genuine 0 compares equal and passes.
    qint64 Integer(const QString &key) const {
        const QJsonValue value = FObject.value(key);
        const qint64 integer = value.toInteger();
        if (!value.isDouble() || QJsonValue(integer) != value)
            Wrong(key, QT_TRANSLATE_NOOP("SyncStateFile", "\"%1\" of %2 is not an integer"));
        return integer;
    }
    // toBool() gives false for anything that is not a boolean, so the type is checked first;
    // otherwise the string "true" would read as false.
    bool Boolean(const QString &key) const {
        const QJsonValue value = FObject.value(key);
        if (!value.isBool())
            Wrong(key, QT_TRANSLATE_NOOP("SyncStateFile", "\"%1\" of %2 is not true or false"));
        return value.toBool();
    }
    // Tells only whether the key is there. A key holding null counts as present and is then
    // refused by the typed reader, so only real absence is forgiven.
    bool Has(const QString &key) const { return FObject.contains(key); }
    QJsonArray Array(const QString &key) const {
        const QJsonValue value = FObject.value(key);
        // toArray() turns other types into an empty array, which would make a damaged list look
        // like one without tasks.
        if (!value.isArray())
            Wrong(key, QT_TRANSLATE_NOOP("SyncStateFile", "\"%1\" of %2 is not an array"));
        return value.toArray();
    }

private:
    // problem: "\"%1\" of %2 is not ...", the key and where it is.
    [[noreturn]] void Wrong(const QString &key, const char *problem) const {
        // The texts are only marked for translation where they are passed in; the lookup happens
        // here, so both places must use the same "SyncStateFile" context.
        Damaged(FPath, QCoreApplication::translate("SyncStateFile", problem).arg(key, FWhere));
    }

    QJsonObject FObject;
    // How messages name this object. Nested readers extend it: a bad etag can be reported as
    // "etag" of task 3 of list 0, both counted from 0.
    QString FWhere;
    const QString &FPath;
};

QString Base64(const QByteArray &bytes) {
    return QString::fromLatin1(bytes.toBase64());
}

// An address as it may be kept: never with a password in it.
QString WithoutPassword(const QString &address) {
    const QUrl url(address);
    // An address without a password is returned exactly as given; only one with a password is
    // rebuilt, which keeps the user name: user:pw@host becomes user@host. Both WriteState and
    // ReadState call this, so a password typed into the file by hand is dropped on reading too.
    return url.password().isEmpty() ? address : url.adjusted(QUrl::RemovePassword).toString();
}

// ReadTask requires all six keys, so each is written even when its value is empty.
QJsonObject TaskObject(const SyncedTask &task) {
    return {{QStringLiteral("uid"), task.Uid},
            {QStringLiteral("href"), task.Href},
            {QStringLiteral("etag"), task.ETag},
            {QStringLiteral("text"), Base64(task.Text)},
            {QStringLiteral("summary"), task.Summary},
            {QStringLiteral("sortOrder"), task.SortOrder}};
}

QJsonObject ListObject(const SyncedList &list) {
    QJsonArray tasks;
    for (const SyncedTask &task : list.Tasks)
        tasks.append(TaskObject(task));
    // The last three arrays are written even when empty, although ReadList lets them be missing.
    // The name is base64 while displayName is plain text.
    return {{QStringLiteral("url"), list.Url},
            {QStringLiteral("name"), Base64(list.Name)},
            {QStringLiteral("displayName"), list.DisplayName},
            {QStringLiteral("syncToken"), list.SyncToken},
            {QStringLiteral("ctag"), list.CTag},
            {QStringLiteral("tasks"), tasks},
            {QStringLiteral("pastStates"), QJsonArray::fromStringList(list.PastStates)},
            {QStringLiteral("replaced"), QJsonArray::fromStringList(list.Replaced)},
            {QStringLiteral("completed"), QJsonArray::fromStringList(list.Completed)}};
}

QJsonObject DeletionObject(const Deletion &deletion) {
    QJsonArray tasks;
    for (const AnsiString &task : deletion.Tasks)
        tasks.append(Base64(task));
    // JSON numbers here hold at most a qint64, so the unsigned Id is cast and ReadDeletion casts
    // it back. No value is lost: 2^64 - 1 is written as -1 and reads back as 2^64 - 1.
    QJsonObject object{{QStringLiteral("id"), qint64(deletion.Id)},
                       {QStringLiteral("list"), Base64(deletion.List)},
                       {QStringLiteral("tasks"), tasks}};
    // The presence of the key is what marks the deletion of a task rather than of a list. A task
    // with empty text therefore still gets its key.
    if (deletion.Task)
        object.insert(QStringLiteral("task"), Base64(*deletion.Task));
    // What the last sync knew it as; missing in files of earlier versions.
    if (!deletion.Url.isEmpty())
        object.insert(QStringLiteral("url"), deletion.Url);
    if (!deletion.Uid.isEmpty())
        object.insert(QStringLiteral("uid"), deletion.Uid);
    return object;
}

// The kinds of troubles as the file names them.
const std::pair<Trouble::Kind, QLatin1StringView> TroubleKinds[] = {
    {Trouble::ReadOnly, "read-only"_L1},   {Trouble::Unreadable, "unreadable"_L1},
    {Trouble::Unwritable, "unwritable"_L1}, {Trouble::TooLarge, "too-large"_L1},
    {Trouble::Conflicts, "conflicts"_L1}};

QJsonObject TroubleObject(const Trouble &trouble) {
    QLatin1StringView kind;
    // A kind without a row in TroubleKinds would be written as an empty name, which ReadTrouble
    // then drops, so a new kind needs a row there.
    for (const auto &[what, name] : TroubleKinds)
        if (what == trouble.What)
            kind = name;
    return {{QStringLiteral("kind"), kind},
            {QStringLiteral("list"), trouble.List},
            {QStringLiteral("task"), trouble.Task},
            {QStringLiteral("runs"), trouble.Runs},
            {QStringLiteral("told"), trouble.Told}};
}

// Gives nothing only for an unknown kind. The other fields are checked before the kind is looked
// up, so a malformed trouble throws even when its kind is unknown.
std::optional<Trouble> ReadTrouble(const QJsonValue &value, const QString &where, const QString &path) {
    const Fields fields(value, where, path);
    const QString kind = fields.String(QStringLiteral("kind"));
    Trouble trouble;
    trouble.List = fields.String(QStringLiteral("list"));
    trouble.Task = fields.String(QStringLiteral("task"));
    // Clamped before narrowing to int, so that a huge number cannot wrap: 5000000000 becomes
    // 1073741824 and -3 becomes 0. The upper limit is about half of what an int holds, which
    // leaves room for further counting.
    trouble.Runs = int(std::clamp<qint64>(fields.Integer(QStringLiteral("runs")), 0, 1 << 30));
    trouble.Told = fields.Boolean(QStringLiteral("told"));
    for (const auto &[what, name] : TroubleKinds)
        if (kind == name) {
            trouble.What = what;
            return trouble;
        }
    return std::nullopt;
}

QJsonObject ReopeningObject(const Reopening &reopening) {
    return {{QStringLiteral("href"), reopening.Href},
            {QStringLiteral("uid"), reopening.Uid},
            {QStringLiteral("list"), Base64(reopening.List)},
            {QStringLiteral("text"), Base64(reopening.Text)}};
}

// Unlike in ListObject, the name here is text and not the window's bytes, so it is written without
// base64 and must be read with String.
QJsonObject LeftListObject(const LeftList &left) {
    return {{QStringLiteral("url"), left.Url},
            {QStringLiteral("name"), left.Name},
            {QStringLiteral("syncToken"), left.SyncToken},
            {QStringLiteral("ctag"), left.CTag}};
}

LeftList ReadLeftList(const QJsonValue &value, const QString &where, const QString &path) {
    const Fields fields(value, where, path);
    // Filled by position: the order must be that of LeftList's members. All four are strings, so a
    // swapped pair would still compile.
    return {fields.String(QStringLiteral("url")), fields.String(QStringLiteral("name")),
            fields.String(QStringLiteral("syncToken")), fields.String(QStringLiteral("ctag"))};
}

Deletion ReadDeletion(const QJsonValue &value, const QString &where, const QString &path) {
    const Fields fields(value, where, path);
    Deletion deletion;
    // Undoes the cast in DeletionObject; a negative number in the file is thus a valid large Id.
    deletion.Id = quint64(fields.Integer(QStringLiteral("id")));
    deletion.List = fields.Bytes(QStringLiteral("list"));
    const QJsonArray tasks = fields.Array(QStringLiteral("tasks"));
    // The entries are bare strings without keys, so Fields cannot check them and the loop does it
    // itself.
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        const auto decoded = QByteArray::fromBase64Encoding(tasks[i].toString().toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        // The type needs its own test: toString() turns a number into an empty string, which
        // decodes without error and would pass as an empty task.
        if (!tasks[i].isString() || !decoded)
            Damaged(path, QCoreApplication::translate("SyncStateFile", "task %1 of %2 is not base64")
                              .arg(i)
                              .arg(where));
        deletion.Tasks.append(*decoded);
    }
    // Left unset when the key is absent, which means that the whole list was deleted.
    if (fields.Has(QStringLiteral("task")))
        deletion.Task = fields.Bytes(QStringLiteral("task"));
    // Absent when the address was empty on writing, so leaving the member empty restores the same
    // value.
    if (fields.Has(QStringLiteral("url")))
        deletion.Url = fields.String(QStringLiteral("url"));
    if (fields.Has(QStringLiteral("uid")))
        deletion.Uid = fields.String(QStringLiteral("uid"));
    return deletion;
}

Reopening ReadReopening(const QJsonValue &value, const QString &where, const QString &path) {
    const Fields fields(value, where, path);
    // Filled by position, like ReadLeftList. The first two are text, the last two are the window's
    // bytes and go through base64.
    return {fields.String(QStringLiteral("href")), fields.String(QStringLiteral("uid")),
            fields.Bytes(QStringLiteral("list")), fields.Bytes(QStringLiteral("text"))};
}

// One bad field throws out of the whole read: a task is never skipped, since the rest would then
// look like a complete list.
SyncedTask ReadTask(const QJsonValue &value, const QString &where, const QString &path) {
    const Fields fields(value, where, path);
    SyncedTask task;
    task.Uid = fields.String(QStringLiteral("uid"));
    task.Href = fields.String(QStringLiteral("href"));
    task.ETag = fields.String(QStringLiteral("etag"));
    task.Text = fields.Bytes(QStringLiteral("text"));
    task.Summary = fields.String(QStringLiteral("summary"));
    task.SortOrder = fields.Integer(QStringLiteral("sortOrder"));
    return task;
}

SyncedList ReadList(const QJsonValue &value, const QString &where, const QString &path) {
    const Fields fields(value, where, path);
    SyncedList list;
    list.Url = fields.String(QStringLiteral("url"));
    list.Name = fields.Bytes(QStringLiteral("name"));
    list.DisplayName = fields.String(QStringLiteral("displayName"));
    list.SyncToken = fields.String(QStringLiteral("syncToken"));
    list.CTag = fields.String(QStringLiteral("ctag"));
    const QJsonArray tasks = fields.Array(QStringLiteral("tasks"));
    for (qsizetype i = 0; i < tasks.size(); ++i)
        list.Tasks.append(ReadTask(
            tasks[i],
            QCoreApplication::translate("SyncStateFile", "task %1 of %2").arg(i).arg(where), path));
    // Each a list of short texts (a list's states, its tasks' versions),
    // missing in files of earlier versions.
    const auto Texts = [&](const QString &key, QStringList &into) {
        // Absence leaves the list empty; a key that is present must hold an array of strings.
        if (!fields.Has(key))
            return;
        const QJsonArray texts = fields.Array(key);
        for (qsizetype i = 0; i < texts.size(); ++i) {
            if (!texts[i].isString())
                Damaged(path, QCoreApplication::translate("SyncStateFile", "state %1 of %2 is not a string")
                                  .arg(i)
                                  .arg(where));
            into.append(texts[i].toString());
        }
    };
    Texts(QStringLiteral("pastStates"), list.PastStates);
    Texts(QStringLiteral("replaced"), list.Replaced);
    Texts(QStringLiteral("completed"), list.Completed);
    return list;
}

} // namespace

// The functions below take a path instead of asking for this one, so they work on any file they
// are given.
QString StateFilePath() {
    return RegFile::DataFolder() + QStringLiteral("/sync-state.json");
}

SyncState ReadState(const QString &Path) {
    QFile file(Path);
    // No file is the normal case before the first sync, not an error.
    if (!file.exists())
        return {};
    // exists() is true for a folder as well, so it is caught here with a clear message instead of
    // whatever opening it would report.
    if (QFileInfo(Path).isDir())
        Damaged(Path, QCoreApplication::translate("SyncStateFile", "it is a folder"));
    if (!file.open(QIODevice::ReadOnly))
        Damaged(Path, file.errorString());
    const QByteArray bytes = file.readAll();
    // readAll() returns the bytes it got before a failure, so the error must be asked for;
    // otherwise a disk fault would show up as broken JSON.
    if (file.error() != QFileDevice::NoError)
        Damaged(Path, file.errorString());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        Damaged(Path, QCoreApplication::translate("SyncStateFile", "%1 at byte %2")
                          .arg(error.errorString())
                          .arg(error.offset));
    // An array is valid JSON at the top level too, and passes the parser.
    if (!document.isObject())
        Damaged(Path, QCoreApplication::translate("SyncStateFile", "it is not a JSON object"));
    const Fields fields(document.object(), QCoreApplication::translate("SyncStateFile", "the file"),
                        Path);
    // Checked before the other fields, so that a file of another version is reported as that and
    // not as having some missing key.
    const qint64 version = fields.Integer(QStringLiteral("version"));
    if (version != Version)
        Damaged(Path, QCoreApplication::translate(
                          "SyncStateFile", "its version %1 is not %2, the one this Plenwick writes")
                          .arg(version)
                          .arg(Version));
    SyncState state;
    state.Server = QUrl(WithoutPassword(fields.String(QStringLiteral("server"))));
    state.User = fields.String(QStringLiteral("user"));
    state.HomeUrl = WithoutPassword(fields.String(QStringLiteral("home")));
    const QString lastSync = fields.String(QStringLiteral("lastSync"));
    // WriteState writes an invalid time as an empty string; here that leaves LastSync invalid, so
    // the two round-trip. Text that is not empty must parse.
    if (!lastSync.isEmpty()) {
        state.LastSync = QDateTime::fromString(lastSync, Qt::ISODateWithMs);
        if (!state.LastSync.isValid())
            Damaged(Path, QCoreApplication::translate("SyncStateFile",
                                                      "\"lastSync\" is not a date and time"));
        // The text may carry an offset: 12:00+02:00 becomes 10:00 UTC, the same moment.
        state.LastSync = state.LastSync.toUTC();
    }
    state.LastError = fields.String(QStringLiteral("lastError"));
    const QJsonArray lists = fields.Array(QStringLiteral("lists"));
    for (qsizetype i = 0; i < lists.size(); ++i)
        state.Lists.append(ReadList(
            lists[i], QCoreApplication::translate("SyncStateFile", "list %1").arg(i), Path));
    // The four sections from here on may be missing, which leaves their lists empty. Once present,
    // each is checked as strictly as the rest.
    if (fields.Has(QStringLiteral("deleted"))) {
        const QJsonArray deleted = fields.Array(QStringLiteral("deleted"));
        for (qsizetype i = 0; i < deleted.size(); ++i)
            state.Deleted.append(ReadDeletion(
                deleted[i], QCoreApplication::translate("SyncStateFile", "deletion %1").arg(i), Path));
    }
    if (fields.Has(QStringLiteral("reopened"))) {
        const QJsonArray reopened = fields.Array(QStringLiteral("reopened"));
        for (qsizetype i = 0; i < reopened.size(); ++i)
            state.Reopened.append(ReadReopening(
                reopened[i], QCoreApplication::translate("SyncStateFile", "reopened task %1").arg(i),
                Path));
    }
    if (fields.Has(QStringLiteral("troubles"))) {
        const QJsonArray troubles = fields.Array(QStringLiteral("troubles"));
        // A trouble of an unknown kind comes back empty and is passed over, so the next WriteState
        // no longer contains it.
        for (qsizetype i = 0; i < troubles.size(); ++i)
            if (const std::optional<Trouble> trouble = ReadTrouble(
                    troubles[i], QCoreApplication::translate("SyncStateFile", "trouble %1").arg(i), Path))
                state.Troubles.append(*trouble);
    }
    if (fields.Has(QStringLiteral("leftBehind"))) {
        const QJsonArray left = fields.Array(QStringLiteral("leftBehind"));
        for (qsizetype i = 0; i < left.size(); ++i)
            state.LeftBehind.append(ReadLeftList(
                left[i], QCoreApplication::translate("SyncStateFile", "list left behind %1").arg(i), Path));
    }
    return state;
}

// Saves the state in full, not as a change to the old file: whatever State lacks is gone from the
// file afterwards. Lists keep their order.
void WriteState(const QString &Path, const SyncState &State) {
    QJsonArray lists;
    for (const SyncedList &list : State.Lists)
        lists.append(ListObject(list));
    QJsonArray deleted, reopened;
    for (const Deletion &deletion : State.Deleted)
        deleted.append(DeletionObject(deletion));
    for (const Reopening &reopening : State.Reopened)
        reopened.append(ReopeningObject(reopening));
    QJsonArray troubles;
    for (const Trouble &trouble : State.Troubles)
        troubles.append(TroubleObject(trouble));
    QJsonArray leftBehind;
    for (const LeftList &left : State.LeftBehind)
        leftBehind.append(LeftListObject(left));
    // Each key set here is one ReadState looks up. The addresses lose any password on the way out,
    // and the time is turned into UTC with milliseconds, the format ReadState parses.
    const QJsonObject root{
        {QStringLiteral("version"), Version},
        {QStringLiteral("server"), WithoutPassword(State.Server.toString())},
        {QStringLiteral("user"), State.User},
        {QStringLiteral("home"), WithoutPassword(State.HomeUrl)},
        {QStringLiteral("lastSync"),
         State.LastSync.isValid() ? State.LastSync.toUTC().toString(Qt::ISODateWithMs) : QString()},
        {QStringLiteral("lastError"), State.LastError},
        {QStringLiteral("lists"), lists},
        {QStringLiteral("deleted"), deleted},
        {QStringLiteral("reopened"), reopened},
        {QStringLiteral("troubles"), troubles},
        {QStringLiteral("leftBehind"), leftBehind}};
    // The text is complete before the file is touched, so a failure while building it leaves the
    // previous state in place.
    RegFile::ReplaceAtomically(Path, QJsonDocument(root).toJson(QJsonDocument::Indented));
}

// Afterwards ReadState returns an empty state, as before the first sync.
void RemoveState(const QString &Path) {
    QFile file(Path);
    // remove() also fails for a file that is not there, so existence is asked first; removing
    // twice is no error.
    if (file.exists() && !file.remove())
        throw Exception(QCoreApplication::translate("SyncStateFile",
                                                    "The sync's state '%1' cannot be removed: %2")
                            .arg(Path, file.errorString()));
}

} // namespace Sync
