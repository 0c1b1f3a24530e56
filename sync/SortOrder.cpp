#include "SortOrder.h"

#include <algorithm>
#include <vector>

namespace Sync {

namespace {

// Sort orders far beyond what any list needs are taken as none, so that the
// arithmetic on them below cannot overflow whatever a server sends.
constexpr qint64 SortOrderLimit = qint64(1) << 48;

bool Usable(const std::optional<qint64> &value) {
    return value && *value > -SortOrderLimit && *value < SortOrderLimit;
}

// The indices of the longest strictly increasing run of usable values,
// found in O(n log n); ties go to the earliest tasks.
std::vector<char> LongestIncreasing(const QList<std::optional<qint64>> &values) {
    const qsizetype n = values.size();
    std::vector<qsizetype> tails;           // index of the smallest tail of each length
    std::vector<qsizetype> previous(n, -1); // the task before each in its run
    for (qsizetype i = 0; i < n; ++i) {
        if (!Usable(values[i]))
            continue;
        const qint64 v = *values[i];
        const auto at = std::lower_bound(tails.begin(), tails.end(), v,
                                         [&](qsizetype t, qint64 x) { return *values[t] < x; });
        if (at != tails.begin())
            previous[i] = *(at - 1);
        if (at == tails.end())
            tails.push_back(i);
        else
            *at = i;
    }
    std::vector<char> keep(n, 0);
    for (qsizetype i = tails.empty() ? -1 : tails.back(); i >= 0; i = previous[i])
        keep[i] = 1;
    return keep;
}

QList<qint64> Fresh(qsizetype n) {
    QList<qint64> result(n);
    for (qsizetype i = 0; i < n; ++i)
        result[i] = SortOrderStep * (i + 1);
    return result;
}

} // namespace

bool ServerOrderLess(const RemoteTask &a, const RemoteTask &b) {
    if (a.SortOrder.has_value() != b.SortOrder.has_value())
        return a.SortOrder.has_value();
    if (a.SortOrder && *a.SortOrder != *b.SortOrder)
        return *a.SortOrder < *b.SortOrder;
    if (a.Summary != b.Summary)
        return a.Summary < b.Summary;
    return a.Uid < b.Uid;
}

QList<qint64> AssignSortOrders(const QList<std::optional<qint64>> &existing) {
    const qsizetype n = existing.size();
    const std::vector<char> keep = LongestIncreasing(existing);
    QList<qint64> result(n);
    qsizetype i = 0;
    std::optional<qint64> low; // the kept sort order before the run
    while (i < n) {
        if (keep[i]) {
            result[i] = *existing[i];
            low = result[i];
            ++i;
            continue;
        }
        // A run of tasks that need new sort orders, up to the next kept one.
        qsizetype end = i;
        while (end < n && !keep[end])
            ++end;
        const qint64 count = end - i;
        const std::optional<qint64> high = end < n ? existing[end] : std::nullopt;
        for (qint64 k = 0; k < count; ++k) {
            qint64 value;
            if (low && high) {
                if (*high - *low - 1 < count)
                    return Fresh(n); // no room left between the two
                value = *low + (*high - *low) / (count + 1) * (k + 1);
            } else if (low) {
                value = *low + SortOrderStep * (k + 1);
            } else if (high) {
                value = *high - SortOrderStep * (count - k);
            } else {
                value = SortOrderStep * (k + 1);
            }
            result[i + k] = value;
        }
        i = end;
    }
    return result;
}

} // namespace Sync
