// What simplifying in parts guarantees. A part's triangles that touch a
// vertex a later part also uses stay as they are; the others, its inner
// triangles, are simplified as a mesh of their own with their border
// locked, and meshoptimizer neither removes a locked vertex nor loses a
// border edge. So every vertex on a cut stays, and along every cut the
// triangles of one side stay whole: the parts meet edge to edge as before.
// Locking the cut alone is not enough: the parts on both sides of it may
// then each fold a triangle over the same three vertices of the cut, and
// the edge between two of them ends up in four triangles.
//
// The triangles kept whole along the first round's cuts are as fine as
// the model's own. A second round takes the triangles around the vertices
// the first left as they were, cuts them across planes of other
// directions, which meet the first ones only along lines, and thins those
// vertices like the rest, so that no dense strips stay along the cuts.
// The vertices the first round thinned stay as they are: simplified once
// more, they would go before the fine ones.
#include "SimplifyParts.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <meshoptimizer.h>
#include <span>
#include <tuple>

#include "Workers.h"

namespace convert {

namespace {

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
// Fewer than these are not worth another thread: centres for the two
// sides of a cut, and items for one pass over them.
constexpr std::size_t kSerialCentres = 1 << 13;
constexpr std::size_t kSerialPass = 1 << 15;
// The cuts are placed among the centres of every so many triangles, no
// fewer than this many, and then every triangle is put on its side of
// them: the parts are as even as with all centres, to a few hundredths,
// at a fraction of the moves. A mesh of fewer than twice this many is
// cut among all its centres.
constexpr std::size_t kSampleSize = 1 << 15;
// The cut of a box goes along one of these: the axes in the first round,
// the box's diagonals in the second. No diagonal is an axis, so no plane
// of one round lies in a plane of the other.
using TDirection = std::array<int, 3>;
constexpr TDirection kAxes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
constexpr TDirection kDiagonals[] = {{1, 1, 1}, {1, 1, -1}, {1, -1, 1}, {-1, 1, 1}};
// A cut is placed by counting the centres in this many slices of the
// box, then again within the slice it falls in while that slice holds
// much of the box: parts a little uneven cost nothing but time.
constexpr std::size_t kSlices = 4096;
constexpr int kMaxRefinements = 3;
constexpr std::size_t kUnevenShare = 256;
// A part stops short of its target rather than move its surface by more
// than this share of its size, where it has many borders or few vertices
// free to go; what is left, the passes over the whole mesh do.
constexpr float kPartError = 0.005f;

// A triangle's centre as it lies along each of the round's directions.
struct TCentre {
    std::array<float, 4> At;
};

std::size_t Shares(std::size_t count, std::size_t workers) {
    return std::clamp<std::size_t>(workers, 1, count / kSerialPass + 1);
}

// Calls work(share, begin, end) for ranges that together make 0 ... count - 1,
// side by side where the count is large enough to be worth it. What the
// ranges add up to must not depend on how many there are.
template <typename Work>
void ForEachShare(std::size_t count, std::size_t shares, Work work) {
    if (shares == 1) return work(0, 0, count);  // the pool's hand-over costs more than a short range
    ForEachIndex(shares, shares,
                 [&](std::size_t share) { work(share, count * share / shares, count * (share + 1) / shares); });
}

template <typename Work>
void ForEachRange(std::size_t count, std::size_t workers, Work work) {
    ForEachShare(count, Shares(count, workers), work);
}

// An array of count copies of value, set side by side, so that the
// workers share the first touch of its pages.
template <typename T>
std::unique_ptr<T[]> Filled(std::size_t count, T value, std::size_t workers) {
    auto values = std::make_unique_for_overwrite<T[]>(count);
    ForEachRange(count, workers, [&](std::size_t, std::size_t begin, std::size_t end) {
        std::fill(values.get() + begin, values.get() + end, value);
    });
    return values;
}

struct TSpan {
    float Lowest = std::numeric_limits<float>::infinity();
    float Highest = -std::numeric_limits<float>::infinity();
};

// How far some centres reach along each direction. The passes that move
// centres take their spans too, so that no pass of its own is needed to
// choose the next cut's direction; the lowest and highest of a set are
// the same in any order.
using TSpans = std::array<TSpan, 4>;

void Widen(TSpans& spans, const std::array<float, 4>& at) {
    for (std::size_t d = 0; d < 4; ++d) {
        spans[d].Lowest = std::min(spans[d].Lowest, at[d]);
        spans[d].Highest = std::max(spans[d].Highest, at[d]);
    }
}

void Widen(TSpans& spans, const TSpans& other) {
    for (std::size_t d = 0; d < 4; ++d) {
        spans[d].Lowest = std::min(spans[d].Lowest, other[d].Lowest);
        spans[d].Highest = std::max(spans[d].Highest, other[d].Highest);
    }
}

// A triangle's centre along each direction: sums of a few doubles in one
// order, the same on every processor.
inline std::array<float, 4> CentreOf(const TPosition* positions, const TTriangle& triangle,
                                     std::span<const TDirection> directions) {
    std::array<double, 3> sum;
    for (int i = 0; i < 3; ++i)
        sum[i] = double{positions[triangle[0]][i]} + positions[triangle[1]][i] + positions[triangle[2]][i];
    std::array<float, 4> at{};
    for (std::size_t d = 0; d < directions.size(); ++d)
        at[d] =
            static_cast<float>((directions[d][0] * sum[0] + directions[d][1] * sum[1] + directions[d][2] * sum[2]) / 3);
    return at;
}

// The centres of count triangles, every stride-th, and how far they
// reach. They are left unset until the workers fill them, so that the
// workers share the first touch of the pages.
std::pair<std::unique_ptr<TCentre[]>, TSpans> Centres(const TPosition* positions, std::span<const TTriangle> triangles,
                                                      std::size_t stride, std::size_t count,
                                                      std::span<const TDirection> directions, std::size_t workers) {
    auto centres = std::make_unique_for_overwrite<TCentre[]>(count);
    // A sampled centre waits for its triangle and corners to come from
    // memory: the centres are shared out as the triangles they stand for.
    std::vector<TSpans> spans(Shares(triangles.size(), workers));
    ForEachShare(count, spans.size(), [&](std::size_t share, std::size_t begin, std::size_t end) {
        TSpans span;
        for (std::size_t c = begin; c < end; ++c) {
            centres[c] = {CentreOf(positions, triangles[c * stride], directions)};
            Widen(span, centres[c].At);
        }
        spans[share] = span;
    });
    TSpans whole;
    for (const TSpans& span : spans) Widen(whole, span);
    return {std::move(centres), whole};
}

// The direction along which the centres lie farthest apart, and how far.
std::pair<std::size_t, TSpan> LongestSide(const TSpans& spans, std::size_t directions) {
    std::size_t longest = 0;
    for (std::size_t d = 1; d < directions; ++d)
        if (double{spans[d].Highest} - spans[d].Lowest > double{spans[longest].Highest} - spans[longest].Lowest)
            longest = d;
    return {longest, spans[longest]};
}

// How many centres fall in each of kSlices slices of [lowest, highest),
// into counts; the counts are whole numbers, the same however the work is
// shared. A range on one thread counts into counts itself, as most boxes
// are small.
void Slices(std::span<const TCentre> centres, std::size_t direction, double lowest, double highest, std::size_t workers,
            std::vector<std::size_t>& counts) {
    const double scale = kSlices / (highest - lowest);
    const auto count = [&](std::size_t begin, std::size_t end, std::vector<std::size_t>& into) {
        for (std::size_t c = begin; c < end; ++c) {
            const double at = centres[c].At[direction];
            if (at >= lowest && at < highest)
                ++into[std::min(kSlices - 1, static_cast<std::size_t>((at - lowest) * scale))];
        }
    };
    counts.assign(kSlices, 0);
    const std::size_t shares = Shares(centres.size(), workers);
    if (shares == 1) return count(0, centres.size(), counts);
    std::vector<std::vector<std::size_t>> shared(shares);
    ForEachRange(centres.size(), workers, [&](std::size_t share, std::size_t begin, std::size_t end) {
        shared[share].assign(kSlices, 0);
        count(begin, end, shared[share]);
    });
    for (const std::vector<std::size_t>& own : shared)
        for (std::size_t s = 0; s < kSlices; ++s) counts[s] += own[s];
}

// A value along direction with about cut centres below it.
double CutAt(std::span<const TCentre> centres, std::size_t direction, TSpan span, std::size_t cut,
             std::size_t workers) {
    double lowest = span.Lowest,
           highest = std::nextafter(double{span.Highest}, std::numeric_limits<double>::infinity());
    std::size_t below = 0;
    std::vector<std::size_t> counts;
    for (int refinement = 0;; ++refinement) {
        Slices(centres, direction, lowest, highest, workers, counts);
        std::size_t slice = 0;
        while (slice + 1 < kSlices && below + counts[slice] <= cut) below += counts[slice++];
        const double width = (highest - lowest) / kSlices;
        const double start = lowest + width * static_cast<double>(slice), end = start + width;
        // The slice's nearer end, unless the slice holds so much that the
        // parts would be far from even and it can still be sliced finer.
        if (refinement == kMaxRefinements || counts[slice] * kUnevenShare <= centres.size() || !(start < end) ||
            (start <= lowest && end >= highest)) {
            const std::size_t upTo = below + counts[slice];
            return upTo > cut && cut - below <= upTo - cut ? start : end;
        }
        lowest = start;
        highest = end;
    }
}

// The two sides of a cut: how many centres went below it, and how far
// the centres of each side reach.
struct TSides {
    std::size_t Cut = 0;
    std::array<TSpans, 2> Spans;  // below, then the others
};

// Moves the centres below at, then the others, to spare, each in the order
// they had.
TSides Distribute(std::span<const TCentre> centres, std::span<TCentre> spare, std::size_t direction, double at,
                  std::size_t workers) {
    const std::size_t shares = Shares(centres.size(), workers);
    std::vector<std::size_t> below(shares + 1);
    ForEachRange(centres.size(), workers, [&](std::size_t share, std::size_t begin, std::size_t end) {
        below[share + 1] = static_cast<std::size_t>(std::count_if(
            centres.begin() + begin, centres.begin() + end, [&](const TCentre& c) { return c.At[direction] < at; }));
    });
    for (std::size_t share = 1; share < below.size(); ++share) below[share] += below[share - 1];
    TSides sides{below.back(), {}};
    std::vector<std::array<TSpans, 2>> spans(shares);
    ForEachRange(centres.size(), workers, [&](std::size_t share, std::size_t begin, std::size_t end) {
        // Each side's place and span apart, not picked by index, so that
        // they stay in registers.
        std::size_t first = below[share], second = sides.Cut + begin - below[share];
        TSpans firstSpan, secondSpan;
        for (std::size_t c = begin; c < end; ++c) {
            const TCentre& centre = centres[c];
            if (centre.At[direction] < at) {
                spare[first++] = centre;
                Widen(firstSpan, centre.At);
            } else {
                spare[second++] = centre;
                Widen(secondSpan, centre.At);
            }
        }
        spans[share] = {firstSpan, secondSpan};
    });
    for (const std::array<TSpans, 2>& span : spans)
        for (std::size_t side = 0; side < 2; ++side) Widen(sides.Spans[side], span[side]);
    return sides;
}

// A cut of a box, or where it is a part, the part. The cuts of a box
// with parts parts take 2 * parts - 1 entries, in preorder: the box, the
// cuts of the side below, then those of the other.
struct TCut {
    double At = 0;
    std::uint32_t Direction = 0;
    std::uint32_t Part = kNone;  // kNone for a cut
    std::uint32_t Above = 0;     // the entry of the side above; that below follows this one
};

// Cuts the box of centres, which reach as far as spans, into the parts
// first ... first + parts - 1: each cut goes across the box's longest
// side among directions, with about as many centres on either side as
// parts. Which side a centre goes to depends on it alone, so the cuts
// depend on nothing but the mesh; the two sides are cut side by side.
void Split(std::span<TCentre> centres, std::span<TCentre> spare, const TSpans& spans, std::uint32_t first,
           std::size_t parts, std::size_t directions, std::span<TCut> cuts, std::size_t workers) {
    if (parts == 1 || centres.size() <= 1) {
        cuts[0].Part = first;
        return;
    }
    const auto [direction, span] = LongestSide(spans, directions);
    const std::size_t before = parts / 2;
    const double at = CutAt(centres, direction, span, centres.size() * before / parts, workers);
    const TSides sides = Distribute(centres, spare, direction, at, workers);
    const std::size_t cut = sides.Cut;
    cuts[0] = {at, static_cast<std::uint32_t>(direction), kNone, static_cast<std::uint32_t>(2 * before)};
    const std::size_t beforeWorkers = std::max<std::size_t>(workers / 2, 1);
    const bool apart = workers > 1 && centres.size() > kSerialCentres;
    ForEachIndex(2, apart ? 2 : 1, [&](std::size_t half) {
        if (half == 0)
            Split(spare.first(cut), centres.first(cut), sides.Spans[0], first, before, directions,
                  cuts.subspan(1, 2 * before - 1), beforeWorkers);
        else
            Split(spare.subspan(cut), centres.subspan(cut), sides.Spans[1], first + static_cast<std::uint32_t>(before),
                  parts - before, directions, cuts.subspan(2 * before),
                  std::max<std::size_t>(workers - beforeWorkers, 1));
    });
}

// The part of a centre: the sides it falls on, cut by cut.
std::uint32_t PartAt(std::span<const TCut> cuts, const std::array<float, 4>& at) {
    std::size_t cut = 0;
    while (cuts[cut].Part == kNone) cut += at[cuts[cut].Direction] < cuts[cut].At ? 1 : cuts[cut].Above;
    return cuts[cut].Part;
}

// Which part each triangle is in, and each part's triangles in the order
// of the mesh.
struct TParts {
    std::unique_ptr<std::uint32_t[]> PartOf;
    std::vector<std::vector<std::uint32_t>> Triangles;
};

std::vector<TCut> Cuts(const TPosition* positions, std::span<const TTriangle> triangles, std::size_t parts,
                       std::span<const TDirection> directions, std::size_t workers) {
    const std::size_t stride = std::max<std::size_t>(triangles.size() / kSampleSize, 1);
    const std::size_t count = (triangles.size() + stride - 1) / stride;
    const auto [centres, spans] = Centres(positions, triangles, stride, count, directions, workers);
    const auto spare = std::make_unique_for_overwrite<TCentre[]>(count);
    std::vector<TCut> cuts(2 * parts - 1);
    Split({centres.get(), count}, {spare.get(), count}, spans, 0, parts, directions.size(), cuts, workers);
    return cuts;
}

TParts Partition(const TPosition* positions, std::span<const TTriangle> triangles, std::size_t parts,
                 std::span<const TDirection> directions, std::size_t workers) {
    const std::vector<TCut> cuts = Cuts(positions, triangles, parts, directions, workers);
    // Each triangle's part, and how many of each part every share holds,
    // so that the shares then write their triangles to places of their own.
    TParts out{std::make_unique_for_overwrite<std::uint32_t[]>(triangles.size()),
               std::vector<std::vector<std::uint32_t>>(parts)};
    const std::size_t shares = Shares(triangles.size(), workers);
    std::vector<std::vector<std::size_t>> counts(shares);
    ForEachRange(triangles.size(), workers, [&](std::size_t share, std::size_t begin, std::size_t end) {
        std::vector<std::size_t> count(parts);
        for (std::size_t t = begin; t < end; ++t) {
            out.PartOf[t] = PartAt(cuts, CentreOf(positions, triangles[t], directions));
            ++count[out.PartOf[t]];
        }
        counts[share] = std::move(count);
    });
    ForEachIndex(parts, workers, [&](std::size_t part) {
        std::size_t total = 0;
        for (std::vector<std::size_t>& count : counts) {
            const std::size_t own = count[part];
            count[part] = total;  // where the share's triangles of the part start
            total += own;
        }
        out.Triangles[part].resize(total);
    });
    ForEachRange(triangles.size(), workers, [&](std::size_t share, std::size_t begin, std::size_t end) {
        std::vector<std::size_t>& next = counts[share];
        for (std::size_t t = begin; t < end; ++t)
            out.Triangles[out.PartOf[t]][next[out.PartOf[t]]++] = static_cast<std::uint32_t>(t);
    });
    return out;
}

// For each vertex, the last part that uses it.
std::unique_ptr<std::uint32_t[]> LastParts(std::size_t vertexCount, std::span<const TTriangle> triangles,
                                           const std::uint32_t* partOf, std::size_t workers) {
    auto lastPart = Filled<std::uint32_t>(vertexCount, 0, workers);
    ForEachRange(triangles.size(), workers, [&](std::size_t, std::size_t begin, std::size_t end) {
        for (std::size_t t = begin; t < end; ++t)
            for (const std::uint32_t vertex : triangles[t]) {
                std::atomic_ref<std::uint32_t> last(lastPart[vertex]);
                for (std::uint32_t seen = last.load(std::memory_order_relaxed);
                     seen < partOf[t] && !last.compare_exchange_weak(seen, partOf[t], std::memory_order_relaxed);) {
                }
            }
    });
    return lastPart;
}

// The vertices of the triangles that stay whole, which the parts lock.
std::unique_ptr<std::uint8_t[]> LockedVertices(std::size_t vertexCount, std::span<const TTriangle> triangles,
                                               const std::uint32_t* partOf, const std::uint32_t* lastPart,
                                               std::size_t workers) {
    auto locked = Filled<std::uint8_t>(vertexCount, 0, workers);
    ForEachRange(triangles.size(), workers, [&](std::size_t, std::size_t begin, std::size_t end) {
        for (std::size_t t = begin; t < end; ++t) {
            const TTriangle& triangle = triangles[t];
            if (std::any_of(triangle.begin(), triangle.end(),
                            [&](std::uint32_t vertex) { return lastPart[vertex] > partOf[t]; }))
                for (const std::uint32_t vertex : triangle)
                    std::atomic_ref<std::uint8_t>(locked[vertex]).store(1, std::memory_order_relaxed);
        }
    });
    return locked;
}

struct TPartResult {
    std::vector<TTriangle> Triangles;  // those kept whole first, then those simplified
    double Error = 0;                  // in the model's units
};

// Simplifies a part's inner triangles as a mesh of their own, so that the
// work grows with the part and not with the whole. Of their vertices that
// no round has simplified yet and that are free to go, all but share go,
// each taking about two triangles with it. localIndex holds kNone for
// every vertex of them; no two parts' inner triangles share a vertex, so
// each part writes entries of its own.
TPartResult SimplifyPart(const TPositions& meshPositions, std::span<const TTriangle> meshTriangles,
                         std::span<const std::uint32_t> triangles, std::uint32_t part, const std::uint32_t* lastPart,
                         const std::vector<std::uint8_t>& fine, const std::uint8_t* locked, double share,
                         std::uint32_t* localIndex) {
    TPartResult result;
    std::vector<std::uint32_t> meshVertex;
    std::vector<TPosition> positions;
    std::vector<unsigned int> indices;
    indices.reserve(3 * triangles.size());
    std::size_t freeFine = 0;
    for (const std::uint32_t t : triangles) {
        const TTriangle& triangle = meshTriangles[t];
        if (std::any_of(triangle.begin(), triangle.end(),
                        [&](std::uint32_t vertex) { return lastPart[vertex] > part; })) {
            result.Triangles.push_back(triangle);
            continue;
        }
        for (const std::uint32_t vertex : triangle) {
            if (localIndex[vertex] == kNone) {
                localIndex[vertex] = static_cast<std::uint32_t>(meshVertex.size());
                meshVertex.push_back(vertex);
                positions.push_back(meshPositions[vertex]);
                freeFine += fine[vertex] && !locked[vertex];
            }
            indices.push_back(localIndex[vertex]);
        }
    }
    if (indices.empty()) return result;

    const auto* coordinates = reinterpret_cast<const float*>(positions.data());
    const double inner = static_cast<double>(indices.size() / 3);
    const std::size_t target =
        TargetIndexCount(indices.size(), std::max(0.0, 1 - 2 * (1 - share) * static_cast<double>(freeFine) / inner));
    std::vector<unsigned int> kept(indices.size());
    float error = 0;
    kept.resize(meshopt_simplify(kept.data(), indices.data(), indices.size(), coordinates, positions.size(),
                                 sizeof(TPosition), target, kPartError, meshopt_SimplifyLockBorder, &error));
    result.Error = double{error} * meshopt_simplifyScale(coordinates, positions.size(), sizeof(TPosition));
    for (std::size_t i = 0; i < kept.size(); i += 3)
        result.Triangles.push_back({meshVertex[kept[i]], meshVertex[kept[i + 1]], meshVertex[kept[i + 2]]});
    return result;
}

// What a round keeps of the vertices free to go: a share of them, or as
// many as leave the whole mesh with about Vertices vertices.
struct TKeep {
    double Share = 1;
    std::size_t Vertices = 0;
};

// Marks in marks every vertex of the triangles for which taken holds; the
// marks of several threads may fall on one vertex, and all of them set it.
void MarkVertices(std::span<const TTriangle> triangles, std::vector<std::uint8_t>& marks, std::size_t workers,
                  const auto& taken) {
    ForEachRange(triangles.size(), workers, [&](std::size_t, std::size_t begin, std::size_t end) {
        for (std::size_t t = begin; t < end; ++t)
            if (taken(triangles[t]))
                for (const std::uint32_t vertex : triangles[t])
                    std::atomic_ref<std::uint8_t>(marks[vertex]).store(1, std::memory_order_relaxed);
    });
}

double ShareToKeep(TKeep keep, std::span<const TTriangle> rest, std::span<const TTriangle> touched,
                   const std::vector<std::uint8_t>& fine, const std::uint8_t* locked, std::size_t workers) {
    if (keep.Vertices == 0) return keep.Share;
    std::vector<std::uint8_t> used(fine.size(), 0);
    for (const auto triangles : {rest, touched})
        MarkVertices(triangles, used, workers, [](const TTriangle&) { return true; });
    std::vector<std::array<std::size_t, 2>> counts(Shares(used.size(), workers));
    ForEachRange(used.size(), workers, [&](std::size_t share, std::size_t begin, std::size_t end) {
        std::array<std::size_t, 2> count{};  // those that stay, those free to go
        for (std::size_t vertex = begin; vertex < end; ++vertex)
            if (used[vertex]) ++count[fine[vertex] && !locked[vertex] ? 1 : 0];
        counts[share] = count;
    });
    std::size_t stay = 0, free = 0;
    for (const std::array<std::size_t, 2>& count : counts) {
        stay += count[0];
        free += count[1];
    }
    if (free == 0 || stay >= keep.Vertices) return 0;
    return std::min(1.0, static_cast<double>(keep.Vertices - stay) / static_cast<double>(free));
}

// The triangles for which taken holds, then the others, each in the order
// of the mesh.
std::pair<TTriangles, TTriangles> SortOut(std::span<const TTriangle> triangles, std::size_t workers,
                                          const auto& taken) {
    const std::size_t shares = Shares(triangles.size(), workers);
    std::vector<std::size_t> before(shares + 1);
    ForEachRange(triangles.size(), workers, [&](std::size_t share, std::size_t begin, std::size_t end) {
        before[share + 1] =
            static_cast<std::size_t>(std::count_if(triangles.begin() + begin, triangles.begin() + end, taken));
    });
    for (std::size_t share = 1; share < before.size(); ++share) before[share] += before[share - 1];
    std::pair<TTriangles, TTriangles> out{TTriangles(before.back()), TTriangles(triangles.size() - before.back())};
    ForEachRange(triangles.size(), workers, [&](std::size_t share, std::size_t begin, std::size_t end) {
        std::size_t first = before[share], second = begin - before[share];
        for (std::size_t t = begin; t < end; ++t)
            if (taken(triangles[t]))
                out.first[first++] = triangles[t];
            else
                out.second[second++] = triangles[t];
    });
    return out;
}

// One round over the triangles around the vertices no round has
// simplified yet: their parts side by side, the largest first; then the
// other triangles as they were and theirs in the order of the parts. The
// vertices locked stay fine.
double SimplifyRound(TTriangleMesh& mesh, std::vector<std::uint8_t>& fine, std::size_t trianglesPerPart, TKeep keep,
                     std::span<const TDirection> directions, std::size_t workers) {
    // Where every vertex is fine, as in the first round, every triangle
    // is touched and none need be copied. Elsewhere the triangles one
    // ring farther out come too, so that the fine vertices have room to
    // go: with the coarse ones around them all locked, they could only
    // go along their strip, far from the shape.
    TTriangles rest, touched;
    if (std::find(fine.begin(), fine.end(), 0) == fine.end()) {
        touched = std::move(mesh.Triangles);
    } else {
        const auto touches = [](const std::vector<std::uint8_t>& vertices) {
            return [&vertices](const TTriangle& triangle) {
                return std::any_of(triangle.begin(), triangle.end(),
                                   [&](std::uint32_t vertex) { return vertices[vertex] != 0; });
            };
        };
        std::vector<std::uint8_t> near = fine;
        MarkVertices(mesh.Triangles, near, workers, touches(fine));
        std::tie(touched, rest) = SortOut(mesh.Triangles, workers, touches(near));
    }
    const std::size_t parts = std::max<std::size_t>(touched.size() / trianglesPerPart, 1);
    const TParts split = Partition(mesh.Positions.data(), touched, parts, directions, workers);
    const std::vector<std::vector<std::uint32_t>>& byPart = split.Triangles;
    const std::size_t vertexCount = mesh.Positions.size();
    const auto lastPart = LastParts(vertexCount, touched, split.PartOf.get(), workers);
    const auto locked = LockedVertices(vertexCount, touched, split.PartOf.get(), lastPart.get(), workers);
    const double share = ShareToKeep(keep, rest, touched, fine, locked.get(), workers);

    std::vector<std::uint32_t> order(parts);
    for (std::uint32_t part = 0; part < parts; ++part) order[part] = part;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return byPart[a].size() > byPart[b].size(); });
    const auto localIndex = Filled(vertexCount, kNone, workers);
    std::vector<TPartResult> results(parts);
    ForEachIndex(parts, workers, [&](std::size_t i) {
        const std::uint32_t part = order[i];
        results[part] = SimplifyPart(mesh.Positions, touched, byPart[part], part, lastPart.get(), fine, locked.get(),
                                     share, localIndex.get());
    });

    std::size_t total = rest.size();
    for (const TPartResult& result : results) total += result.Triangles.size();
    rest.reserve(total);
    double error = 0;
    for (const TPartResult& result : results) {
        rest.insert(rest.end(), result.Triangles.begin(), result.Triangles.end());
        error = std::max(error, result.Error);
    }
    mesh.Triangles = std::move(rest);
    for (std::size_t vertex = 0; vertex < fine.size(); ++vertex) fine[vertex] &= locked[vertex];
    return error;
}

}  // namespace

double SimplifyInParts(TTriangleMesh& mesh, std::size_t trianglesPerPart, std::size_t vertices, std::size_t workers) {
    std::vector<std::uint8_t> fine(mesh.Positions.size(), true);
    const std::size_t perPart = std::max<std::size_t>(trianglesPerPart, 1);
    // The first round thins the whole mesh evenly, the second what the
    // first kept whole, to what is left of the vertices.
    double error =
        SimplifyRound(mesh, fine, perPart, {static_cast<double>(vertices) / static_cast<double>(mesh.Positions.size())},
                      kAxes, workers);
    error +=
        SimplifyRound(mesh, fine, std::max<std::size_t>(perPart / 4, 1), {.Vertices = vertices}, kDiagonals, workers);
    DropUnusedVertices(mesh);
    return error;
}

}  // namespace convert
