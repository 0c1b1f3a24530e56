#include "TaskMerge.h"

#include <QHash>

#include <algorithm>
#include <deque>
#include <vector>

namespace Sync {

namespace {

struct Entry {
    int A = -1;
    int B = -1;
    bool TextFromB = false;
    bool Dead = false;
    int Follower = -1; // the entry that must come right after this one (B's text of a conflict)
    int Leader = -1;   // the entry this one must come right after
};

// Whether a side moved tasks of the last synced copy against each other.
bool Reordered(const std::vector<int> &sideOfBase) {
    int last = -1;
    for (const int index : sideOfBase) {
        if (index < 0)
            continue;
        if (index < last)
            return true;
        last = index;
    }
    return false;
}

std::vector<int> SideOfBase(int base, const std::vector<int> &baseOf) {
    std::vector<int> of(base, -1);
    for (int i = 0; i < int(baseOf.size()); ++i)
        if (baseOf[i] >= 0 && baseOf[i] < base)
            of[baseOf[i]] = i;
    return of;
}

// A text that both sides brought in, each by adding it or by changing a task
// to it, is one task on both sides, the same as if both had added it: each
// such task of B takes the first such task of A with the same text. A pair
// that continues different base tasks no longer continues either (each side
// then left its base task as if deleted); a pair that continues the same
// one stays with it. Fills partnerOfA and partnerOfB for the first kind and
// takes their base tasks out of aBase and bBase.
void JoinBroughtIn(const MergeSide &A, const MergeSide &B, std::vector<int> &aBase,
                   std::vector<int> &bBase, std::vector<int> &partnerOfA,
                   std::vector<int> &partnerOfB) {
    QHash<QByteArray, std::deque<int>> broughtInByA;
    for (int a = 0; a < A.Keys.size(); ++a)
        if (A.Base[a] < 0 || A.Changed[a])
            broughtInByA[A.Keys[a]].push_back(a);
    if (broughtInByA.isEmpty())
        return;
    for (int b = 0; b < B.Keys.size(); ++b) {
        if (B.Base[b] >= 0 && !B.Changed[b])
            continue;
        const auto it = broughtInByA.find(B.Keys[b]);
        if (it == broughtInByA.end() || it->empty())
            continue;
        const int a = it->front();
        it->pop_front();
        if (A.Base[a] >= 0 && A.Base[a] == B.Base[b])
            continue;
        aBase[a] = bBase[b] = -1;
        partnerOfA[a] = b;
        partnerOfB[b] = a;
    }
}

// What is left alone on each side after the base tasks' fates, with the
// same text, is one task: A's copy of a task B lost, and B's copy of it
// that a sync cut off before it was remembered had uploaded. Each entry of
// B alone takes the first entry of A alone with the same text.
void JoinEqualTexts(std::vector<Entry> &entries, const MergeSide &A, const MergeSide &B) {
    std::vector<int> aAlone, bAlone;
    for (int e = 0; e < int(entries.size()); ++e) {
        if (entries[e].B < 0)
            aAlone.push_back(e);
        else if (entries[e].A < 0)
            bAlone.push_back(e);
    }
    if (aAlone.empty() || bAlone.empty())
        return;
    std::sort(aAlone.begin(), aAlone.end(),
              [&](int x, int y) { return entries[x].A < entries[y].A; });
    std::sort(bAlone.begin(), bAlone.end(),
              [&](int x, int y) { return entries[x].B < entries[y].B; });
    QHash<QByteArray, std::deque<int>> byText;
    for (const int e : aAlone)
        byText[A.Keys[entries[e].A]].push_back(e);
    const auto unlink = [&](Entry &entry) {
        if (entry.Follower >= 0)
            entries[entry.Follower].Leader = -1;
        if (entry.Leader >= 0)
            entries[entry.Leader].Follower = -1;
        entry.Follower = entry.Leader = -1;
    };
    for (const int e : bAlone) {
        const auto it = byText.find(B.Keys[entries[e].B]);
        if (it == byText.end() || it->empty())
            continue;
        Entry &kept = entries[it->front()];
        it->pop_front();
        unlink(kept);
        unlink(entries[e]);
        kept.B = entries[e].B;
        kept.TextFromB = false;
        entries[e].Dead = true;
    }
}

} // namespace

TaskMerge MergeTasks(int Base, const MergeSide &A, const MergeSide &B,
                     const QList<bool> &MissingOnB) {
    std::vector<int> aBase(A.Base.begin(), A.Base.end()), bBase(B.Base.begin(), B.Base.end());
    std::vector<int> partnerOfA(A.Keys.size(), -1), partnerOfB(B.Keys.size(), -1);
    JoinBroughtIn(A, B, aBase, bBase, partnerOfA, partnerOfB);
    const std::vector<int> aOf = SideOfBase(Base, aBase), bOf = SideOfBase(Base, bBase);
    std::vector<Entry> entries;
    entries.reserve(A.Keys.size() + B.Keys.size());
    TaskMerge result;
    for (int i = 0; i < Base; ++i) {
        const int a = aOf[i], b = bOf[i];
        if (a >= 0 && b >= 0) {
            if (A.Changed[a] && B.Changed[b] && A.Keys[a] != B.Keys[b]) {
                const int first = int(entries.size());
                entries.push_back({a, -1, false, false, first + 1, -1});
                entries.push_back({-1, b, true, false, -1, first});
            } else {
                entries.push_back({a, b, !A.Changed[a] && B.Changed[b]});
            }
        } else if (a >= 0) {
            if (A.Changed[a] || (i < MissingOnB.size() && MissingOnB[i]))
                entries.push_back({a, -1, false});
        } else if (b >= 0) {
            if (B.Changed[b])
                entries.push_back({-1, b, true});
            else
                result.DeleteOnB.append(i);
        }
    }
    for (int a = 0; a < A.Keys.size(); ++a)
        if (aBase[a] < 0)
            entries.push_back({a, partnerOfA[a], false});
    for (int b = 0; b < B.Keys.size(); ++b)
        if (bBase[b] < 0 && partnerOfB[b] < 0)
            entries.push_back({-1, b, true});
    JoinEqualTexts(entries, A, B);

    // The primary side gives the order; the other side's own tasks follow
    // the task they follow there (its nearest one that the primary side
    // holds too); those before all such tasks come first, those after all
    // of them last.
    const bool byB = Reordered(bOf) && !Reordered(aOf);
    const auto primary = [&](const Entry &e) { return byB ? e.B : e.A; };
    const auto secondary = [&](const Entry &e) { return byB ? e.A : e.B; };
    const qsizetype primaryCount = byB ? B.Keys.size() : A.Keys.size();
    const qsizetype secondaryCount = byB ? A.Keys.size() : B.Keys.size();
    std::vector<int> atPrimary(primaryCount, -1), atSecondary(secondaryCount, -1);
    for (int e = 0; e < int(entries.size()); ++e) {
        if (entries[e].Dead)
            continue;
        if (primary(entries[e]) >= 0)
            atPrimary[primary(entries[e])] = e;
        if (secondary(entries[e]) >= 0)
            atSecondary[secondary(entries[e])] = e;
    }
    // A conflict's pair stays together: its other half is placed with it.
    const auto placedWithPair = [&](const Entry &e) {
        return primary(e) < 0 && (e.Leader >= 0 || e.Follower >= 0);
    };
    std::vector<std::vector<int>> following(entries.size());
    std::vector<int> first, last;
    int anchor = -1;
    for (const int e : atSecondary) {
        if (e < 0)
            continue;
        if (primary(entries[e]) >= 0) {
            // Those since the previous shared task follow it; those after
            // the last shared task come last.
            for (const int f : last)
                following[anchor].push_back(f);
            last.clear();
            anchor = e;
        } else if (!placedWithPair(entries[e])) {
            (anchor < 0 ? first : last).push_back(e);
        }
    }
    const auto place = [&](int e) {
        const Entry &entry = entries[e];
        result.Tasks.append({entry.A, entry.B, entry.TextFromB});
    };
    for (const int e : first)
        place(e);
    for (const int e : atPrimary) {
        if (e < 0)
            continue;
        if (entries[e].Leader >= 0 && placedWithPair(entries[entries[e].Leader]))
            place(entries[e].Leader);
        place(e);
        if (entries[e].Follower >= 0 && placedWithPair(entries[entries[e].Follower]))
            place(entries[e].Follower);
        for (const int f : following[e])
            place(f);
    }
    for (const int e : last)
        place(e);
    return result;
}

} // namespace Sync
