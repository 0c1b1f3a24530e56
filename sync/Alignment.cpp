/*
 * Pairs the items of a side list with those of a base list. In each result, entry j is the base
 * index for side item j, or -1 for none, and no two entries share a base index. AlignTexts works
 * in stages, each taking only what earlier ones left: unchanged texts, moves, deletions, then
 * edits. MatchNames pairs by equal names, with one form that uses task texts to choose among
 * repeated names. PairRenames fills entries still at -1 in such a result, by shared texts and
 * then, if asked, by order.
 */
#include "Alignment.h"

#include <QHash>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <utility>
#include <vector>

namespace Sync {

namespace {

using Pairs = std::vector<std::pair<qsizetype, qsizetype>>; // (base, side), both increasing

// Above this many cells the exact table would take too much memory and time;
// a greedy common subsequence then does.
constexpr qsizetype ExactCells = qsizetype(1) << 22;

// The longest common subsequence of b[bFrom, bTo) and s[sFrom, sTo), by the
// classic table of suffix lengths. With at most ExactCells cells the shorter
// side has at most 2048 texts, so the lengths fit 16 bits.
void ExactCommon(const std::vector<int> &b, qsizetype bFrom, qsizetype bTo,
                 const std::vector<int> &s, qsizetype sFrom, qsizetype sTo, Pairs &out) {
    const qsizetype n = bTo - bFrom, m = sTo - sFrom;
    // The extra row and column stay 0 and stand for an empty rest, so the loops need no special
    // case at the ends.
    std::vector<std::uint16_t> table((n + 1) * (m + 1), 0);
    const auto at = [&](qsizetype i, qsizetype j) -> std::uint16_t & {
        return table[i * (m + 1) + j];
    };
    // Runs backwards because a cell needs those for i + 1 and j + 1. For b = 1 2 3 and s = 2 3 1,
    // at(1, 0) is 2 and at(0, 1) is 1, so at(0, 0) is 2.
    for (qsizetype i = n - 1; i >= 0; --i)
        for (qsizetype j = m - 1; j >= 0; --j)
            at(i, j) = b[bFrom + i] == s[sFrom + j] ? at(i + 1, j + 1) + 1
                                                    : std::max(at(i + 1, j), at(i, j + 1));
    // Follows the larger neighbour forwards, so pairs come out in increasing order. In the example
    // above it skips the 1 in b, then takes (1, 0) and (2, 1). On a tie the base text is skipped.
    for (qsizetype i = 0, j = 0; i < n && j < m;) {
        if (b[bFrom + i] == s[sFrom + j]) {
            out.emplace_back(bFrom + i, sFrom + j);
            ++i;
            ++j;
        } else if (at(i + 1, j) >= at(i, j + 1)) {
            ++i;
        } else {
            ++j;
        }
    }
}

// A common subsequence in O((n + m) log n): each side text takes the first
// equal base text after the last one taken.
void GreedyCommon(const std::vector<int> &b, qsizetype bFrom, qsizetype bTo,
                  const std::vector<int> &s, qsizetype sFrom, qsizetype sTo, Pairs &out) {
    // Positions are added in ascending order, which the binary search below relies on.
    QHash<int, std::vector<qsizetype>> where;
    for (qsizetype i = bFrom; i < bTo; ++i)
        where[b[i]].push_back(i);
    qsizetype last = bFrom - 1;
    for (qsizetype j = sFrom; j < sTo; ++j) {
        const auto it = where.constFind(s[j]);
        if (it == where.constEnd())
            continue;
        // With positions 0 and 5 and last = 3 this finds 5. The result can be shorter than the
        // longest one: for base 1 2 3 and side 3 1 2, the 3 uses up the whole base and only one
        // pair is found, where the exact table finds two.
        const auto next = std::upper_bound(it->begin(), it->end(), last);
        if (next == it->end())
            continue;
        last = *next;
        out.emplace_back(last, j);
    }
}

// How many of texts the counted texts hold, repeats counted.
qsizetype CountShared(QHash<AnsiString, qsizetype> counts, const QList<AnsiString> &texts) {
    // The counts are a copy, so using them up here leaves the caller's intact for its next list.
    // Counts of {a: 2} against a, a, a give 2.
    qsizetype shared = 0;
    for (const AnsiString &text : texts) {
        const auto it = counts.find(text);
        if (it != counts.end() && *it > 0) {
            --*it;
            ++shared;
        }
    }
    return shared;
}

} // namespace

QList<int> AlignTexts(const QList<AnsiString> &Base, const QList<AnsiString> &Side,
                      const QHash<AnsiString, int> &Gone, const QList<bool> &GoneAt) {
    // The tasks known as deleted are left out before anything is compared.
    if (GoneAt.contains(true)) {
        // The remaining texts are aligned by a second call without GoneAt, so it cannot recurse
        // again. GoneAt may be shorter than Base; positions past its end count as not deleted.
        QList<AnsiString> kept;
        QList<int> at;
        for (qsizetype i = 0; i < Base.size(); ++i)
            if (!(i < GoneAt.size() && GoneAt[i])) {
                kept.append(Base[i]);
                at.append(int(i));
            }
        QList<int> result = AlignTexts(kept, Side, Gone);
        // Indices into the shortened list are turned back into indices into Base: with item 0 left
        // out, at is 1, 2, ... and a result of 0 becomes 1.
        for (int &i : result)
            if (i >= 0)
                i = at[i];
        return result;
    }
    const qsizetype n = Base.size(), m = Side.size();
    // Texts as numbers, so that each comparison below is one of integers.
    QHash<AnsiString, int> ids;
    ids.reserve(n + m);
    // Equal texts get the same number, in both lists. The size is read before the insertion, so
    // numbers run 0, 1, 2 and so on.
    const auto id = [&](const AnsiString &text) {
        auto it = ids.find(text);
        if (it == ids.end())
            it = ids.insert(text, int(ids.size()));
        return *it;
    };
    std::vector<int> b(n), s(m);
    for (qsizetype i = 0; i < n; ++i)
        b[i] = id(Base[i]);
    for (qsizetype j = 0; j < m; ++j)
        s[j] = id(Side[j]);

    // Most syncs change a few tasks of a list: its unchanged start and end
    // are matched at once, the rest by a common subsequence.
    Pairs common;
    qsizetype start = 0;
    while (start < n && start < m && b[start] == s[start]) {
        common.emplace_back(start, start);
        ++start;
    }
    qsizetype end = 0;
    // The limits keep the matched end from overlapping the matched start: for base A A and side A,
    // start is already 1 and end stays 0.
    while (end < n - start && end < m - start && b[n - 1 - end] == s[m - 1 - end])
        ++end;
    if ((n - start - end) * (m - start - end) <= ExactCells)
        ExactCommon(b, start, n - end, s, start, m - end, common);
    else
        GreedyCommon(b, start, n - end, s, start, m - end, common);
    // Added after the middle part and from the farthest position on, so that common stays
    // increasing in both indices, as the edit stage needs.
    for (qsizetype k = end; k > 0; --k)
        common.emplace_back(n - k, m - k);

    QList<int> result(m, -1);
    std::vector<char> baseTaken(n, 0);
    // From here on, result and baseTaken are updated together, so that later stages see what is
    // already used.
    for (const auto &[i, j] : common) {
        result[j] = int(i);
        baseTaken[i] = 1;
    }
    // Moves: a text that is no longer in its place but is still there.
    QHash<int, std::deque<qsizetype>> unmatched;
    // Positions queue up in list order, so repeated texts that moved are paired first with first.
    for (qsizetype i = 0; i < n; ++i)
        if (!baseTaken[i])
            unmatched[b[i]].push_back(i);
    for (qsizetype j = 0; j < m && !unmatched.isEmpty(); ++j) {
        if (result[j] >= 0)
            continue;
        const auto it = unmatched.find(s[j]);
        if (it == unmatched.end() || it->empty())
            continue;
        // These pairs are not added to common: they may cross the unchanged ones and so cannot
        // serve as borders for the edits.
        result[j] = int(it->front());
        baseTaken[it->front()] = 1;
        it->pop_front();
    }
    // Deleted: left out of the edits, as many of each text as were deleted.
    if (!Gone.isEmpty()) {
        QHash<int, int> budget;
        // A text found in neither list has no number and is ignored.
        for (auto it = Gone.constBegin(); it != Gone.constEnd(); ++it)
            if (const auto known = ids.constFind(it.key()); known != ids.constEnd())
                budget.insert(*known, it.value());
        // Comes after the moves, so a text that is still in Side keeps its base item. Marking the
        // others as taken, with no side item, stops the edit stage from pairing a deleted task
        // with a new one. If B was deleted once and two Bs are unmatched, the first is used up and
        // the second can still become an edit.
        for (qsizetype i = 0; i < n && !budget.isEmpty(); ++i) {
            if (baseTaken[i])
                continue;
            const auto it = budget.find(b[i]);
            if (it == budget.end())
                continue;
            baseTaken[i] = 1;
            if (--*it <= 0)
                budget.erase(it);
        }
    }
    // Edits: what is left between the same two unchanged texts, in order.
    common.emplace_back(n, m);
    // The -1 start and the (n, m) pair added above act as borders, so texts before the first and
    // after the last unchanged one are handled too.
    qsizetype bPrev = -1, sPrev = -1;
    for (const auto &[bNext, sNext] : common) {
        qsizetype i = bPrev + 1, j = sPrev + 1;
        while (true) {
            while (i < bNext && baseTaken[i])
                ++i;
            while (j < sNext && result[j] >= 0)
                ++j;
            if (i >= bNext || j >= sNext)
                break;
            // For base A B C and side A X C, A and C are borders and X is paired with B, giving 0,
            // 1, 2. When one gap has more side texts than base texts, the surplus stays at -1 as
            // new.
            result[j] = int(i);
            baseTaken[i] = 1;
        }
        bPrev = bNext;
        sPrev = sNext;
    }
    return result;
}

// Repeated names are paired in order of appearance: base X Y X and side X X X give 0, 2, -1.
QList<int> MatchNames(const QList<AnsiString> &Base, const QList<AnsiString> &Side) {
    QHash<AnsiString, std::deque<int>> byName;
    for (int i = 0; i < Base.size(); ++i)
        byName[Base[i]].push_back(i);
    std::vector<char> baseTaken(Base.size(), 0);
    QList<int> result(Side.size(), -1);
    for (qsizetype j = 0; j < Side.size(); ++j) {
        const auto it = byName.find(Side[j]);
        if (it == byName.end() || it->empty())
            continue;
        result[j] = it->front();
        baseTaken[it->front()] = 1;
        it->pop_front();
    }
    return result;
}

QList<int> MatchNames(const QList<AnsiString> &Base, const QList<AnsiString> &Side,
                      const QList<QList<AnsiString>> &BaseTasks,
                      const QList<QList<AnsiString>> &SideTasks) {
    QHash<AnsiString, std::vector<int>> baseByName, sideByName;
    for (int i = 0; i < Base.size(); ++i)
        baseByName[Base[i]].push_back(i);
    for (int j = 0; j < Side.size(); ++j)
        sideByName[Side[j]].push_back(j);
    QList<int> result(Side.size(), -1);
    // The hash gives names in no fixed order, which does no harm: each name has its own base and
    // side indices, so the groups cannot affect one another.
    for (auto it = sideByName.cbegin(); it != sideByName.cend(); ++it) {
        const auto bases = baseByName.constFind(it.key());
        if (bases == baseByName.constEnd())
            continue;
        const std::vector<int> &sides = *it;
        // A name that occurs once on both sides is paired without looking at its tasks, so a list
        // whose tasks all changed still matches.
        if (bases->size() == 1 && sides.size() == 1) {
            result[sides[0]] = bases->front();
            continue;
        }
        // Gap is the distance between the two lists' ranks among those of the same name, not
        // between their indices in the full lists.
        struct Pair {
            bool Shared;
            qsizetype Gap;
            int Side, Base;
        };
        std::vector<Pair> pairs;
        for (qsizetype bi = 0; bi < qsizetype(bases->size()); ++bi) {
            QHash<AnsiString, qsizetype> counts;
            for (const AnsiString &text : BaseTasks[(*bases)[bi]])
                ++counts[text];
            for (qsizetype si = 0; si < qsizetype(sides.size()); ++si)
                pairs.push_back({CountShared(counts, SideTasks[sides[si]]) > 0, std::abs(bi - si),
                                 sides[si], (*bases)[bi]});
        }
        // A shared task outweighs position. If the only side X shares a text with the second base
        // X alone, that pair (gap 1) comes before the first base X (gap 0). The last two keys make
        // the order the same on each run.
        std::sort(pairs.begin(), pairs.end(), [](const Pair &x, const Pair &y) {
            if (x.Shared != y.Shared)
                return x.Shared;
            if (x.Gap != y.Gap)
                return x.Gap < y.Gap;
            return x.Side != y.Side ? x.Side < y.Side : x.Base < y.Base;
        });
        std::vector<char> baseTaken(Base.size(), 0);
        // Takes the best pair first and skips those whose base or side is already used, so each
        // list is paired at most once.
        for (const Pair &pair : pairs) {
            if (baseTaken[pair.Base] || result[pair.Side] >= 0)
                continue;
            result[pair.Side] = pair.Base;
            baseTaken[pair.Base] = 1;
        }
    }
    return result;
}

void PairRenames(const QList<QList<AnsiString>> &BaseTasks,
                 const QList<QList<AnsiString>> &SideTasks, QList<int> &BaseOfSide,
                 const QList<bool> &Taken, const QList<bool> &Gone, bool ByOrder) {
    // Pairs already in BaseOfSide are kept; only free bases and entries at -1 are candidates. Gone
    // and Taken exclude lists and may be shorter than the lists they describe.
    std::vector<char> baseTaken(BaseTasks.size(), 0);
    for (const int b : std::as_const(BaseOfSide))
        if (b >= 0)
            baseTaken[b] = 1;
    std::vector<int> bases, sides;
    for (int b = 0; b < BaseTasks.size(); ++b)
        if (!baseTaken[b] && !(b < Gone.size() && Gone[b]))
            bases.push_back(b);
    for (int s = 0; s < BaseOfSide.size(); ++s)
        if (BaseOfSide[s] < 0 && !(s < Taken.size() && Taken[s]))
            sides.push_back(s);
    if (bases.empty() || sides.empty())
        return;
    std::vector<char> sideTaken(BaseOfSide.size(), 0);
    // Shared texts, counted with their repeats; skipped when so many lists
    // are left over that comparing each with each would take long.
    constexpr size_t MostPairs = 4096;
    // 64 lists against 64 are still compared; above the limit the leftovers can only be paired by
    // order.
    if (bases.size() * sides.size() <= MostPairs) {
        struct Pair {
            qsizetype Shared;
            int Side, Base;
        };
        std::vector<Pair> pairs;
        for (const int b : bases) {
            QHash<AnsiString, qsizetype> counts;
            for (const AnsiString &text : BaseTasks[b])
                ++counts[text];
            for (const int s : sides) {
                const qsizetype shared = CountShared(counts, SideTasks[s]);
                if (shared > 0)
                    pairs.push_back({shared, s, b});
            }
        }
        // The pair with the most shared texts is settled first. If side 0 shares 1 text with base
        // 0 and side 1 shares 3 with it, side 1 gets base 0, although it comes later.
        std::sort(pairs.begin(), pairs.end(), [](const Pair &x, const Pair &y) {
            if (x.Shared != y.Shared)
                return x.Shared > y.Shared;
            return x.Side != y.Side ? x.Side < y.Side : x.Base < y.Base;
        });
        for (const Pair &pair : pairs) {
            if (baseTaken[pair.Base] || sideTaken[pair.Side])
                continue;
            BaseOfSide[pair.Side] = pair.Base;
            baseTaken[pair.Base] = sideTaken[pair.Side] = 1;
        }
    }
    // Without ByOrder, a list that shares no text with a free base keeps its -1.
    if (!ByOrder)
        return;
    // The iterator only moves forward, so the remaining sides get the remaining bases in ascending
    // order; once the bases run out, the other sides stay at -1.
    auto b = bases.begin();
    for (const int s : sides) {
        if (sideTaken[s])
            continue;
        while (b != bases.end() && baseTaken[*b])
            ++b;
        if (b == bases.end())
            break;
        BaseOfSide[s] = *b;
        baseTaken[*b] = 1;
    }
}

} // namespace Sync
