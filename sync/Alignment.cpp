#include "Alignment.h"

#include <QHash>

#include <algorithm>
#include <cstdint>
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
    std::vector<std::uint16_t> table((n + 1) * (m + 1), 0);
    const auto at = [&](qsizetype i, qsizetype j) -> std::uint16_t & {
        return table[i * (m + 1) + j];
    };
    for (qsizetype i = n - 1; i >= 0; --i)
        for (qsizetype j = m - 1; j >= 0; --j)
            at(i, j) = b[bFrom + i] == s[sFrom + j] ? at(i + 1, j + 1) + 1
                                                    : std::max(at(i + 1, j), at(i, j + 1));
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
    QHash<int, std::vector<qsizetype>> where;
    for (qsizetype i = bFrom; i < bTo; ++i)
        where[b[i]].push_back(i);
    qsizetype last = bFrom - 1;
    for (qsizetype j = sFrom; j < sTo; ++j) {
        const auto it = where.constFind(s[j]);
        if (it == where.constEnd())
            continue;
        const auto next = std::upper_bound(it->begin(), it->end(), last);
        if (next == it->end())
            continue;
        last = *next;
        out.emplace_back(last, j);
    }
}

} // namespace

QList<int> AlignTexts(const QList<AnsiString> &Base, const QList<AnsiString> &Side) {
    const qsizetype n = Base.size(), m = Side.size();
    // Texts as numbers, so that each comparison below is one of integers.
    QHash<AnsiString, int> ids;
    ids.reserve(n + m);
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
    while (end < n - start && end < m - start && b[n - 1 - end] == s[m - 1 - end])
        ++end;
    if ((n - start - end) * (m - start - end) <= ExactCells)
        ExactCommon(b, start, n - end, s, start, m - end, common);
    else
        GreedyCommon(b, start, n - end, s, start, m - end, common);
    for (qsizetype k = end; k > 0; --k)
        common.emplace_back(n - k, m - k);

    QList<int> result(m, -1);
    std::vector<char> baseTaken(n, 0);
    for (const auto &[i, j] : common) {
        result[j] = int(i);
        baseTaken[i] = 1;
    }
    // Moves: a text that is no longer in its place but is still there.
    QHash<int, std::deque<qsizetype>> unmatched;
    for (qsizetype i = 0; i < n; ++i)
        if (!baseTaken[i])
            unmatched[b[i]].push_back(i);
    for (qsizetype j = 0; j < m && !unmatched.isEmpty(); ++j) {
        if (result[j] >= 0)
            continue;
        const auto it = unmatched.find(s[j]);
        if (it == unmatched.end() || it->empty())
            continue;
        result[j] = int(it->front());
        baseTaken[it->front()] = 1;
        it->pop_front();
    }
    // Edits: what is left between the same two unchanged texts, in order.
    common.emplace_back(n, m);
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
            result[j] = int(i);
            baseTaken[i] = 1;
        }
        bPrev = bNext;
        sPrev = sNext;
    }
    return result;
}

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
    int i = 0;
    for (qsizetype j = 0; j < Side.size(); ++j) {
        if (result[j] >= 0)
            continue;
        while (i < Base.size() && baseTaken[i])
            ++i;
        if (i == Base.size())
            break;
        result[j] = i;
        baseTaken[i] = 1;
    }
    return result;
}

} // namespace Sync
