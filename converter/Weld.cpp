// Welding corners by position, side by side. The vertices are sorted into
// buckets by a hash of their position, few enough per bucket for a table
// that stays in the processor's cache, and each bucket finds its equal
// positions on its own. The welded vertices are then numbered in the order
// the triangles first use them, as one hash table over the whole mesh
// does (meshopt_generateVertexRemap): the same mesh, bit for bit, for any
// number of threads.
//
// It replaced meshoptimizer's weld, one table over the whole mesh, because
// that table leaves the cache on large inputs: on 3,000,000 vertices the
// weld took 183 ms there against 149 ms here on 1 thread and 78 ms on 15.
// Measure again with
//   convert_bench --benchmark_filter=Convert_Weld --benchmark_repetitions=5
// (and taskset -c 0 for one thread).
#include <algorithm>
#include <atomic>
#include <bit>
#include <limits>
#include <memory>
#include <span>
#include <utility>

#include "Weld.h"

namespace convert {

namespace {

using TBits = std::array<std::uint32_t, 3>;
static_assert(sizeof(TBits) == sizeof(TPosition));

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
// Vertices per bucket, on average between half this and this.
constexpr std::size_t kBucketSize = 4096;

std::uint64_t Hash(const TBits& bits) {
    std::uint64_t h = bits[0];
    h = h * 0x9E3779B97F4A7C15u + bits[1];
    h = h * 0x9E3779B97F4A7C15u + bits[2];
    // Positions on a grid differ in few bits: spread them over all 64.
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDu;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53u;
    return h ^ (h >> 33);
}

// The bucket is chosen by the hash's top bits, the slot within one by its
// bottom bits.
class TBuckets {
public:
    explicit TBuckets(std::size_t vertices) : bits_(std::bit_width(vertices / kBucketSize)) {}
    std::size_t Count() const { return std::size_t{1} << bits_; }
    std::size_t Of(std::uint64_t hash) const { return bits_ == 0 ? 0 : static_cast<std::size_t>(hash >> (64 - bits_)); }

private:
    int bits_;
};

// A vertex as its bucket holds it: the position's bits with the vertex's
// number, so that a bucket is read from one place in memory.
struct TEntry {
    TBits Bits;
    std::uint32_t Vertex;
};

// For each vertex of one bucket, the first vertex at its position: they
// come in their order in the mesh, so the first one met is that one.
void FindFirsts(std::span<const TEntry> bucket, std::uint32_t* first) {
    std::vector<std::uint32_t> table(std::bit_ceil(2 * bucket.size()), kNone);
    const std::size_t mask = table.size() - 1;
    for (std::uint32_t i = 0; i < bucket.size(); ++i) {
        const TEntry& entry = bucket[i];
        std::size_t slot = Hash(entry.Bits) & mask;
        while (table[slot] != kNone && bucket[table[slot]].Bits != entry.Bits) slot = (slot + 1) & mask;
        if (table[slot] == kNone) table[slot] = i;
        first[entry.Vertex] = bucket[table[slot]].Vertex;
    }
}

// -0 becomes 0, as the two are one position but not one bit pattern.
TPosition Joined(TPosition position) {
    for (float& coordinate : position) coordinate += 0.0f;
    return position;
}

// The positions of a mesh's vertices, as the weld reads them.
struct TMeshPositions {
    const TPositions& Positions;
    std::size_t Count() const { return Positions.size(); }
    TPosition operator()(std::size_t v) const { return Joined(Positions[v]); }
};

// The positions of packed corners, vertex 3t + c being corner c of
// triangle t, read from their bytes.
struct TPackedPositions {
    const TPackedCorners& Corners;
    std::size_t Count() const { return 3 * Corners.Triangles; }
    TPosition operator()(std::size_t v) const {
        const char* at = Corners.First + v / 3 * Corners.Stride + v % 3 * 12;
        TPosition position;
        for (std::size_t k = 0; k < 3; ++k) position[k] = std::bit_cast<float>(LittleEndian32(at + 4 * k));
        return Joined(position);
    }
};

// For each vertex, the first vertex at the same position; nothing where a
// coordinate is not finite, as equal NaN corners would be joined. The
// arrays of a vertex count are left unset until their threads fill them,
// as a value set first would cost a serial pass of its own; those filled
// in scattered order are cleared side by side first.
using TFirsts = std::unique_ptr<std::uint32_t[]>;

template <typename TPositions>
TFirsts FirstAtEachPosition(const TPositions& positions, std::size_t workers) {
    const std::size_t count = positions.Count();
    const TBuckets buckets(count);
    // Consecutive runs of vertices, one per thread; the buckets come out
    // the same for any number of them, as each keeps the vertices' order.
    const std::size_t runs = std::clamp<std::size_t>(workers, 1, std::max<std::size_t>(count / kBucketSize, 1));
    const auto runBegin = [&](std::size_t run) { return count * run / runs; };
    const auto bits = [&](std::size_t v) { return std::bit_cast<TBits>(positions(v)); };

    std::vector<std::vector<std::size_t>> place(runs, std::vector<std::size_t>(buckets.Count()));
    std::atomic<bool> finite = true;
    ForEachIndex(runs, workers, [&](std::size_t run) {
        bool runFinite = true;
        for (std::size_t v = runBegin(run); v < runBegin(run + 1); ++v) {
            const TPosition position = positions(v);
            runFinite &= IsFinite(position);
            ++place[run][buckets.Of(Hash(std::bit_cast<TBits>(position)))];
        }
        if (!runFinite) finite.store(false, std::memory_order_relaxed);
    });
    if (!finite) return nullptr;
    // Counts become places: the buckets one after the other, the runs in
    // order within each.
    std::vector<std::size_t> bucketBegin(buckets.Count() + 1);
    std::size_t at = 0;
    for (std::size_t b = 0; b < buckets.Count(); ++b) {
        bucketBegin[b] = at;
        for (std::vector<std::size_t>& runPlaces : place) at += std::exchange(runPlaces[b], at);
    }
    bucketBegin[buckets.Count()] = at;

    const auto sorted = std::make_unique_for_overwrite<TEntry[]>(count);
    ClearSideBySide(sorted.get(), count * sizeof(TEntry), workers);
    ForEachIndex(runs, workers, [&](std::size_t run) {
        for (std::size_t v = runBegin(run); v < runBegin(run + 1); ++v) {
            const TBits vertexBits = bits(v);
            sorted[place[run][buckets.Of(Hash(vertexBits))]++] = {vertexBits, static_cast<std::uint32_t>(v)};
        }
    });
    // Every vertex lies in one bucket, which sets its first.
    auto first = std::make_unique_for_overwrite<std::uint32_t[]>(count);
    ClearSideBySide(first.get(), count * sizeof(std::uint32_t), workers);
    ForEachIndex(buckets.Count(), workers, [&](std::size_t b) {
        FindFirsts(std::span(sorted.get() + bucketBegin[b], bucketBegin[b + 1] - bucketBegin[b]), first.get());
    });
    return first;
}

// Makes every corner name its welded vertex, numbered by first use; the
// vertices no corner names are left out.
void NumberByFirstUse(TTriangleMesh& mesh, const TFirsts& first) {
    std::vector<std::uint32_t> number(mesh.Positions.size(), kNone);
    TPositions welded;
    for (TTriangle& triangle : mesh.Triangles)
        for (std::uint32_t& corner : triangle) {
            std::uint32_t& welding = number[first[corner]];
            if (welding == kNone) {
                welding = static_cast<std::uint32_t>(welded.size());
                welded.push_back(Joined(mesh.Positions[first[corner]]));
            }
            corner = welding;
        }
    mesh.Positions = std::move(welded);
}

// Whether corner k names vertex k throughout, as a reader that gives every
// corner its own vertex (STL) leaves the mesh.
bool CornersInOrder(const TTriangleMesh& mesh, std::size_t runs, std::size_t workers) {
    const std::size_t triangles = mesh.Triangles.size();
    if (mesh.Positions.size() != 3 * triangles) return false;
    std::atomic<bool> inOrder = true;
    ForEachIndex(runs, workers, [&](std::size_t run) {
        const std::size_t end = triangles * (run + 1) / runs;
        for (std::size_t t = triangles * run / runs; t < end && inOrder.load(std::memory_order_relaxed); ++t)
            for (std::size_t i = 0; i < 3; ++i)
                if (mesh.Triangles[t][i] != 3 * t + i) inOrder.store(false, std::memory_order_relaxed);
    });
    return inOrder;
}

// NumberByFirstUse for corners in order, vertex 3t + c being corner c of
// triangle t: the first use of a position is then the corner of its first
// vertex, so the welded vertices are the vertices that are their own
// first, in their order, and runs of vertices number them side by side.
template <typename TPositions>
TTriangleMesh NumberInOrder(const TPositions& positions, const TFirsts& first, std::size_t runs,
                            std::size_t workers) {
    const std::size_t count = positions.Count();
    const auto runBegin = [&](std::size_t run) { return count * run / runs; };
    std::vector<std::size_t> runStart(runs + 1);
    ForEachIndex(runs, workers, [&](std::size_t run) {
        std::size_t own = 0;
        for (std::size_t v = runBegin(run); v < runBegin(run + 1); ++v) own += first[v] == v;
        runStart[run + 1] = own;
    });
    for (std::size_t run = 0; run < runs; ++run) runStart[run + 1] += runStart[run];
    // Only a vertex that is its own first is numbered, and only such
    // vertices are looked up.
    const auto number = std::make_unique_for_overwrite<std::uint32_t[]>(count);
    TTriangleMesh welded;
    welded.Positions.resize(runStart[runs]);
    ForEachIndex(runs, workers, [&](std::size_t run) {
        std::size_t at = runStart[run];
        for (std::size_t v = runBegin(run); v < runBegin(run + 1); ++v)
            if (first[v] == v) {
                number[v] = static_cast<std::uint32_t>(at);
                welded.Positions[at++] = positions(v);
            }
    });
    welded.Triangles.resize(count / 3);
    ForEachIndex(runs, workers, [&](std::size_t run) {
        const std::size_t triangles = welded.Triangles.size();
        for (std::size_t t = triangles * run / runs; t < triangles * (run + 1) / runs; ++t)
            for (std::size_t c = 0; c < 3; ++c) welded.Triangles[t][c] = number[first[3 * t + c]];
    });
    return welded;
}

std::size_t Runs(std::size_t triangles, std::size_t workers) {
    return std::clamp<std::size_t>(workers, 1, std::max<std::size_t>(triangles / kBucketSize, 1));
}

// Drops the triangles the weld left degenerate, and the vertices only
// they used, into the report.
void DropDegenerate(TTriangleMesh& mesh, TWeldReport& report) {
    report.DegenerateDropped = DropDegenerateFaces(mesh);
    report.VerticesAfter = mesh.Positions.size();
}

}  // namespace

TWeldReport WeldByPosition(TTriangleMesh& mesh, std::size_t workers) {
    TWeldReport report;
    report.VerticesBefore = mesh.Positions.size();
    const TMeshPositions positions{mesh.Positions};
    const TFirsts first = FirstAtEachPosition(positions, workers);
    if (!first) {
        report.VerticesAfter = report.VerticesBefore;
        return report;
    }
    const std::size_t runs = Runs(mesh.Triangles.size(), workers);
    if (CornersInOrder(mesh, runs, workers))
        mesh = NumberInOrder(positions, first, runs, workers);
    else
        NumberByFirstUse(mesh, first);
    DropDegenerate(mesh, report);
    return report;
}

TOwnReading ReadStlWelded(TBytes file, std::size_t workers) {
    const std::optional<TPackedCorners> corners = BinaryStlFacets(file);
    if (!corners) return ReadStl(file, workers);
    TOwnReading reading;
    reading.Mesh.emplace();
    reading.Weld = WeldPackedCorners(*corners, *reading.Mesh, workers);
    // A model with a coordinate that is not finite goes as it is read, for
    // the converter to refuse.
    if (!reading.Weld) return ReadStl(file, workers);
    return reading;
}

std::optional<TWeldReport> WeldPackedCorners(const TPackedCorners& corners, TTriangleMesh& mesh,
                                             std::size_t workers) {
    TWeldReport report;
    const TPackedPositions positions{corners};
    report.VerticesBefore = positions.Count();
    const TFirsts first = FirstAtEachPosition(positions, workers);
    if (!first) return std::nullopt;
    mesh = NumberInOrder(positions, first, Runs(corners.Triangles, workers), workers);
    DropDegenerate(mesh, report);
    return report;
}

}  // namespace convert
