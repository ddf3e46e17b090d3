#include "ExchangeOrder.h"

#include <algorithm>
#include <numeric>

// How the passes move rows. A pass carries one row rightwards: the carried row passes each row it
// may be exchanged with and stops at the first it may not, which is carried on instead.
// - Keys: while rows with a greater key stand in front of a row, exactly one of them passes it in
//   each pass, and no row ever passes one with a greater key. After n passes the list is
//   ascending by key, and a row r has rows with a greater key in front of it for the first
//   larger(r) passes, larger(r) being how many of them arrived before it.
// - Rows with one key K that are not second interfaces (and every row of key 0) never pass each
//   other: they keep their order of arrival. Call them first rows.
// - A second interface of key K is passed by any row of key K. Once no greater key stands in front
//   of it, every pass moves it ahead of one of the first rows of K in front of it, and a pass whose
//   carried row is a second interface takes it past the second interfaces that directly follow it.
// So a second interface x that arrived after firsts(x) first rows of its key reaches the head of
// its key at pass larger(x) + firsts(x) and joins the back of the second interfaces there; every
// later pass moves the first of those to their back. The second interfaces of a key thus go round
// a queue: at pass t they are the entries so far, turned by the passes since each joined.

namespace quernet {
namespace {

/// Counts per position, with sums of leading positions and search by such a sum.
class FenwickTree {
  public:
    explicit FenwickTree(std::size_t size) : tree_(size + 1, 0) {}

    void Add(std::size_t pos, long delta) {
        for (std::size_t i = pos + 1; i < tree_.size(); i += i & (~i + 1)) {
            tree_[i] += delta;
        }
    }

    /// The sum of the counts at positions 0 to end-1.
    long Sum(std::size_t end) const {
        long sum = 0;
        for (std::size_t i = end; i > 0; i -= i & (~i + 1)) {
            sum += tree_[i];
        }
        return sum;
    }

    /// The first position where the sum up to and including it exceeds `k`, for counts that are
    /// never negative.
    std::size_t Find(long k) const {
        std::size_t pos = 0;
        std::size_t step = 1;
        while (step * 2 < tree_.size()) {
            step *= 2;
        }
        for (; step > 0; step /= 2) {
            if (pos + step < tree_.size() && tree_[pos + step] <= k) {
                pos += step;
                k -= tree_[pos];
            }
        }
        return pos;
    }

  private:
    std::vector<long> tree_;
};

/// For each row, how many rows with a greater key arrived before it.
std::vector<std::size_t> GreaterKeysBefore(std::span<const std::uint32_t> keys) {
    std::vector<std::uint32_t> distinct(keys.begin(), keys.end());
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    FenwickTree seen(distinct.size());
    std::vector<std::size_t> greater(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto rank = static_cast<std::size_t>(
            std::lower_bound(distinct.begin(), distinct.end(), keys[i]) - distinct.begin());
        greater[i] = i - static_cast<std::size_t>(seen.Sum(rank + 1));
        seen.Add(rank, 1);
    }
    return greater;
}

/// The order after `passes` passes of a queue whose entries join at its back at the given passes
/// (ascending), each pass moving its first entry to its back. Returns entry indices.
std::vector<std::size_t> QueueOrder(const std::vector<std::size_t>& joins, std::size_t passes) {
    // The queue as a ring read from `front`: an entry joins right before the front, a pass moves
    // the front on by one. Where each entry goes into the ring is known as it joins; where it ends
    // up follows from the later insertions, taken backwards: each takes the free place that its
    // insertion index counts to.
    const std::size_t count = joins.size();
    std::vector<std::size_t> insertAt(count);
    std::size_t size = 0;
    std::size_t front = 0;
    for (std::size_t k = 0; k < count; ++k) {
        if (size > 0) {
            front = (front + (joins[k] - joins[k - 1])) % size;
        }
        insertAt[k] = front;
        ++size;
        ++front;
    }
    front = (front + (passes - joins.back())) % size;

    FenwickTree free(count);
    for (std::size_t pos = 0; pos < count; ++pos) {
        free.Add(pos, 1);
    }
    std::vector<std::size_t> ring(count);
    for (std::size_t k = count; k-- > 0;) {
        const std::size_t pos = free.Find(static_cast<long>(insertAt[k]));
        free.Add(pos, -1);
        ring[pos] = k;
    }
    std::vector<std::size_t> order(count);
    for (std::size_t i = 0; i < count; ++i) {
        order[i] = ring[(front + i) % count];
    }
    return order;
}

/// Appends the rows of one key, given in order of arrival, in their final order.
void AppendKeyGroup(std::span<const std::size_t> group, bool keyIsZero,
                    const std::vector<bool>& secondInterface,
                    const std::vector<std::size_t>& greaterBefore, std::size_t passes,
                    std::vector<std::size_t>& order) {
    std::vector<std::size_t> seconds;
    std::vector<std::size_t> joins;
    std::vector<std::size_t> firsts;
    for (const std::size_t row : group) {
        if (keyIsZero || !secondInterface[row]) {
            firsts.push_back(row);
        } else {
            seconds.push_back(row);
            joins.push_back(greaterBefore[row] + firsts.size());
        }
    }
    if (!seconds.empty()) {
        for (const std::size_t k : QueueOrder(joins, passes)) {
            order.push_back(seconds[k]);
        }
    }
    order.insert(order.end(), firsts.begin(), firsts.end());
}

}  // namespace

std::vector<std::size_t> ExchangeOrder(std::span<const std::uint32_t> keys,
                                       const std::vector<bool>& secondInterface) {
    const std::size_t n = keys.size();
    std::vector<std::size_t> byKey(n);
    std::iota(byKey.begin(), byKey.end(), std::size_t{0});
    std::stable_sort(byKey.begin(), byKey.end(),
                     [&keys](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    const std::vector<std::size_t> greaterBefore = GreaterKeysBefore(keys);

    std::vector<std::size_t> order;
    order.reserve(n);
    for (std::size_t begin = 0; begin < n;) {
        std::size_t end = begin + 1;
        while (end < n && keys[byKey[end]] == keys[byKey[begin]]) {
            ++end;
        }
        AppendKeyGroup(std::span(byKey).subspan(begin, end - begin), keys[byKey[begin]] == 0,
                       secondInterface, greaterBefore, n, order);
        begin = end;
    }
    return order;
}

}  // namespace quernet
