/*
 * Boils tasks down to short hashes and uses them, with the sync token, to recognise a server that
 * shows older data than the last sync saw. ListState and TaskVersion both go through StateOf, so a
 * change to its format would make the texts stored by earlier syncs stop matching. WentBack and
 * TokenWentBack only judge; NextPastStates and NextVersions return the histories to store for the
 * next sync.
 */
#include "PastStates.h"

#include <QCryptographicHash>
#include <QSet>

#include <algorithm>
#include <utility>

namespace Sync {

namespace {

// Each task as "href LF ETag", in a fixed order, hashed.
QString StateOf(QStringList Tasks) {
    std::sort(Tasks.begin(), Tasks.end());
    QCryptographicHash Hash(QCryptographicHash::Sha256);
    for (const QString &Task : std::as_const(Tasks)) {
        Hash.addData(Task.toUtf8());
        Hash.addData(QByteArrayView("\n", 1));
    }
    // 18 bytes give exactly 24 Base64 characters, without padding. An empty list still gives a
    // non-empty state, so it is not mistaken for "none read" in NextPastStates.
    return QString::fromLatin1(Hash.result().left(18).toBase64());
}

QString Line(const QString &Href, const QString &ETag) {
    return Href + u'\n' + ETag;
}

} // namespace

QString ListState(const QList<RemoteTask> &Tasks) {
    QStringList Open;
    for (const RemoteTask &Task : Tasks)
        if (Task.Open)
            Open << Line(Task.Href, Task.ETag);
    return StateOf(Open);
}

QString ListState(const QList<SyncedTask> &Tasks) {
    QStringList Open;
    for (const SyncedTask &Task : Tasks)
        Open << Line(Task.Href, Task.ETag);
    return StateOf(Open);
}

bool WentBack(const SyncedList &Base, const RemoteList &Now) {
    if (Base.PastStates.isEmpty())
        return false;
    QSet<QString> There;
    for (const RemoteTask &Task : Now.Tasks)
        There.insert(Task.Href);
    // The loss is required because the newest past state is normally that of Base itself: an
    // unchanged list would match it too.
    const bool Lost = std::any_of(Base.Tasks.cbegin(), Base.Tasks.cend(),
                                  [&](const SyncedTask &Task) { return !There.contains(Task.Href); });
    return Lost && Base.PastStates.contains(ListState(Now.Tasks));
}

bool TokenWentBack(const QString &Kept, const QString &Now) {
    // The token's count: its last run of ASCII digits, without leading
    // zeros, and what comes before it.
    const auto Split = [](const QString &Token) {
        qsizetype Start = Token.size();
        while (Start > 0 && Token[Start - 1] >= u'0' && Token[Start - 1] <= u'9')
            --Start;
        qsizetype Count = Start;
        // Stops before the last digit, so "000" counts as "0" and not as no count.
        while (Count < Token.size() - 1 && Token[Count] == u'0')
            ++Count;
        return std::pair{QStringView(Token).left(Start), QStringView(Token).mid(Count)};
    };
    const auto [KeptPrefix, KeptCount] = Split(Kept);
    const auto [NowPrefix, NowCount] = Split(Now);
    // After "data:,42", "data:,9" is lower by its length, where comparing the text alone would put
    // "42" first.
    if (KeptCount.isEmpty() || NowCount.isEmpty() || KeptPrefix != NowPrefix)
        return false;
    // Counts of any length: the shorter is the lower.
    return NowCount.size() != KeptCount.size() ? NowCount.size() < KeptCount.size() : NowCount < KeptCount;
}

QStringList NextPastStates(QStringList Past, const QString &Read, bool WentBack, const QString &Left) {
    const auto Add = [&](const QString &State) {
        if (State.isEmpty())
            return;
        Past.removeAll(State);
        Past << State;
    };
    if (WentBack)
        Past.removeAll(Read);
    else
        Add(Read);
    // Added last, so that the trimming below, which drops from the front, cannot lose it.
    Add(Left);
    if (Past.size() > PastStatesKept)
        Past.remove(0, Past.size() - PastStatesKept);
    return Past;
}

QString TaskVersion(const QString &Href, const QString &ETag) {
    return StateOf({Line(Href, ETag)});
}

QStringList NextVersions(QStringList Kept, const QSet<QString> &Seen, const QStringList &Replaced) {
    Kept.removeIf([&](const QString &Version) { return Seen.contains(Version); });
    for (const QString &Version : Replaced) {
        // A version both seen again and replaced in this sync must not return after the removal
        // above.
        if (Seen.contains(Version))
            continue;
        Kept.removeAll(Version);
        Kept << Version;
    }
    if (Kept.size() > PastVersionsKept)
        Kept.remove(0, Kept.size() - PastVersionsKept);
    return Kept;
}

} // namespace Sync
