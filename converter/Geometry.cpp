// Cleaning, turning and fitting the mesh. Every turn here is a signed
// permutation of the axes, so positions keep their exact values.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "Geometry.h"
#include "Workers.h"

namespace convert {

namespace {

// a x b for two axis directions that differ in index.
TAxis Cross(TAxis a, TAxis b) {
    const int index = 3 - a.Index - b.Index;
    const bool cyclic = (a.Index + 1) % 3 == b.Index;
    return {index, a.Sign * b.Sign * (cyclic ? 1 : -1)};
}

std::string LowerExtension(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return extension;
}

// In the axes the readers give. Quake-family readers turn their files' +Z
// up to +Y, keeping the front along +X; the Half-Life reader turns it
// differently, bringing that front to -Z.
constexpr TFrame kYUpFrontZ{{1, 1}, {2, 1}};
constexpr TFrame kYUpFrontX{{1, 1}, {0, 1}};
constexpr TFrame kYUpFrontMinusZ{{1, 1}, {2, -1}};
constexpr TFrame kZUpFrontMinusY{{2, 1}, {1, -1}};
constexpr TFrame kZUpFrontX{{2, 1}, {0, 1}};

struct TConventionRow {
    std::string_view Extensions;  // each with its dot, space-separated
    std::string_view Head;        // the file's first bytes, or anything where empty
    TFrame Frame;
    std::string_view Name;
};

// The first row whose extension and head match holds. The README's table
// of conventions says the same, with the reasons.
constexpr TConventionRow kConventions[] = {
    {".obj", "", kYUpFrontZ, "OBJ"},
    {".gltf .glb", "", kYUpFrontZ, "glTF"},
    {".ply", "", kYUpFrontZ, "PLY"},
    {".off", "", kYUpFrontZ, "OFF"},
    {".dae .zae", "", kYUpFrontZ, "COLLADA"},
    {".fbx", "", kYUpFrontZ, "FBX"},
    {".b3d", "", kYUpFrontZ, "B3D"},
    {".x", "", kYUpFrontZ, "DirectX"},
    {".lwo .lxo .lws .mot", "", kYUpFrontZ, "LightWave"},
    {".irr .irrmesh", "", kYUpFrontZ, "Irrlicht"},
    {".ac .acc .ac3d", "", kYUpFrontZ, "AC3D"},
    {".ms3d", "", kYUpFrontZ, "MilkShape"},
    {".mesh", "", kYUpFrontZ, "Ogre"},
    {".x3d .x3db", "", kYUpFrontZ, "X3D"},
    {".xgl .zgl", "", kYUpFrontZ, "XGL"},
    {".ogex", "", kYUpFrontZ, "OpenGEX"},
    {".pmx", "", kYUpFrontZ, "PMX"},
    {".nff .enff", "", kYUpFrontZ, "NFF"},
    {".raw", "", kYUpFrontZ, "RAW"},
    {".sib", "", kYUpFrontZ, "SIB"},
    {".q3o .q3s", "", kYUpFrontZ, "Quick3D"},
    {".3d .uc", "", kYUpFrontZ, "Unreal"},
    {".bsp .pk3", "", kYUpFrontZ, "BSP"},
    {".ndo", "", kYUpFrontZ, "Nendo"},
    {".bvh .csm", "", kYUpFrontZ, "motion capture"},
    {".3ds .prj", "", kYUpFrontZ, "3DS"},
    {".ase .ask", "", kYUpFrontZ, "ASE"},
    {".dxf", "", kYUpFrontZ, "DXF"},
    {".ifc .ifczip .step .stp", "", kYUpFrontZ, "IFC"},
    {".mdl", "IDST", kYUpFrontMinusZ, "Half-Life MDL"},
    {".mdl", "IDSQ", kYUpFrontMinusZ, "Half-Life MDL"},
    {".md2 .md3 .mdc .mdl", "", kYUpFrontX, "Quake"},
    {".md5mesh", "", kYUpFrontX, "MD5"},
    {".iqm", "", kYUpFrontX, "IQM"},
    {".smd .vta", "", kZUpFrontX, "SMD"},
    {".hmp", "", kZUpFrontX, "HMP"},
    {".stl", "", kZUpFrontMinusY, "STL"},
    {".3mf", "", kZUpFrontMinusY, "3MF"},
    {".amf", "", kZUpFrontMinusY, "AMF"},
    {".blend", "", kZUpFrontMinusY, "Blender"},
    {".cob .scn", "", kZUpFrontMinusY, "trueSpace"},
    {".ter", "", kZUpFrontMinusY, "Terragen"},
};

bool ListsExtension(std::string_view list, std::string_view extension) {
    while (!list.empty()) {
        const std::size_t end = std::min(list.find(' '), list.size());
        if (list.substr(0, end) == extension) return true;
        list.remove_prefix(std::min(end + 1, list.size()));
    }
    return false;
}

// The first bytes of the file, as many as any row of the table looks at;
// fewer, or none, where it cannot be read.
std::string FileHead(const std::string& path) {
    char head[4] = {};
    std::ifstream file(path, std::ios::binary);
    file.read(head, sizeof head);
    return std::string(head, static_cast<std::size_t>(std::max<std::streamsize>(file.gcount(), 0)));
}

using TVector = std::array<double, 3>;

TVector Minus(const TPosition& p, const TVector& origin) {
    return {p[0] - origin[0], p[1] - origin[1], p[2] - origin[2]};
}

TVector Minus(const TPosition& p, const TPosition& origin) {
    return Minus(p, TVector{origin[0], origin[1], origin[2]});
}

TVector Cross(const TVector& u, const TVector& v) {
    return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}

TVector Centre(const TBox& box) {
    return {(box[0][0] + box[1][0]) / 2, (box[0][1] + box[1][1]) / 2, (box[0][2] + box[1][2]) / 2};
}

// The side a flat model shows, along its thin axis, which it spans from
// low to high: -1 or +1.
int FlatModelFront(const TTriangleMesh& mesh, int thin, double low, double high) {
    // The faces' area vectors along the axis: their sum, the sum of their
    // sizes, and per side the area that lies back from the outermost level
    // on that side, which relief or engraving leaves and a plain back does
    // not.
    double net = 0, total = 0;
    std::array<double, 2> recessed{};  // facing -, facing +
    const double level = (high - low) / 50;
    for (const TTriangle& t : mesh.Triangles) {
        const TPosition& a = mesh.Positions[t[0]];
        const double area = Cross(Minus(mesh.Positions[t[1]], a), Minus(mesh.Positions[t[2]], a))[thin];
        const double centre = (double{a[thin]} + mesh.Positions[t[1]][thin] + mesh.Positions[t[2]][thin]) / 3;
        net += area;
        total += std::abs(area);
        if (area > 0 && high - centre > level) recessed[1] += area;
        if (area < 0 && centre - low > level) recessed[0] -= area;
    }
    // An open sheet shows one side; a closed plate shows both alike.
    if (std::abs(net) >= 0.5 * total) return net < 0 ? -1 : 1;
    const double more = std::max(recessed[0], recessed[1]), less = std::min(recessed[0], recessed[1]);
    if (more > 2 * less && more > 0.02 * total) return recessed[0] > recessed[1] ? -1 : 1;
    return 1;
}

// Vertices per share of the bounding box on a thread of its own.
constexpr std::size_t kBoxShareVertices = 1 << 16;

}  // namespace

void DropUnusedVertices(TTriangleMesh& mesh) {
    // Renumbered in the order of first use, as the drawing fetches them;
    // only the vertices kept are copied.
    constexpr std::uint32_t kUnused = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> number(mesh.Positions.size(), kUnused);
    std::vector<std::uint32_t> firstUsed;
    firstUsed.reserve(std::min(mesh.Positions.size(), 3 * mesh.Triangles.size()));
    for (TTriangle& t : mesh.Triangles)
        for (std::uint32_t& corner : t) {
            std::uint32_t& renumbered = number[corner];
            if (renumbered == kUnused) {
                renumbered = static_cast<std::uint32_t>(firstUsed.size());
                firstUsed.push_back(corner);
            }
            corner = renumbered;
        }
    TPositions kept(firstUsed.size());
    for (std::size_t i = 0; i < kept.size(); ++i) kept[i] = mesh.Positions[firstUsed[i]];
    mesh.Positions = std::move(kept);
}

TBox BoundingBox(const TTriangleMesh& mesh) {
    // Single precision converts exactly, so the shares' boxes are kept in it.
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    const std::size_t count = mesh.Positions.size();
    std::vector<std::array<TPosition, 2>> shares((count + kBoxShareVertices - 1) / kBoxShareVertices);
    ForEachIndex(shares.size(), AvailableProcessors(), [&](std::size_t share) {
        TPosition low{kInfinity, kInfinity, kInfinity}, high{-kInfinity, -kInfinity, -kInfinity};
        const std::size_t last = std::min(count, (share + 1) * kBoxShareVertices);
        for (std::size_t vertex = share * kBoxShareVertices; vertex < last; ++vertex)
            for (int i = 0; i < 3; ++i) {
                low[i] = std::min(low[i], mesh.Positions[vertex][i]);
                high[i] = std::max(high[i], mesh.Positions[vertex][i]);
            }
        shares[share] = {low, high};
    });
    TBox box{{{kInfinity, kInfinity, kInfinity}, {-kInfinity, -kInfinity, -kInfinity}}};
    for (const auto& [low, high] : shares)
        for (int i = 0; i < 3; ++i) {
            box[0][i] = std::min<double>(box[0][i], low[i]);
            box[1][i] = std::max<double>(box[1][i], high[i]);
        }
    return box;
}

double SignedVolume6(const TTriangleMesh& mesh, const TVector& centre) {
    const std::size_t count = mesh.Triangles.size();
    std::vector<double> shares((count + kVolumeShareTriangles - 1) / kVolumeShareTriangles);
    ForEachIndex(shares.size(), AvailableProcessors(), [&](std::size_t share) {
        double volume = 0;
        const std::size_t last = std::min(count, (share + 1) * kVolumeShareTriangles);
        for (std::size_t i = share * kVolumeShareTriangles; i < last; ++i) {
            const TTriangle& t = mesh.Triangles[i];
            const TVector a = Minus(mesh.Positions[t[0]], centre);
            const TVector bc = Cross(Minus(mesh.Positions[t[1]], centre), Minus(mesh.Positions[t[2]], centre));
            volume += a[0] * bc[0] + a[1] * bc[1] + a[2] * bc[2];
        }
        shares[share] = volume;
    });
    double volume = 0;
    for (const double share : shares) volume += share;
    return volume;
}

std::optional<TAxis> ParseAxis(std::string_view text) {
    const bool negative = text.size() == 2 && text[0] == '-';
    if (negative) text.remove_prefix(1);
    if (text.size() != 1 || text[0] < 'x' || text[0] > 'z') return std::nullopt;
    return TAxis{text[0] - 'x', negative ? -1 : 1};
}

TFrame FrameForUp(TAxis up) {
    // The model's right side: +X, or +Y where X is up or down.
    const TAxis right = up.Index == 0 ? TAxis{1, 1} : TAxis{0, 1};
    return {up, Cross(right, up)};
}

std::string AxisName(TAxis axis) { return {axis.Sign < 0 ? '-' : '+', static_cast<char>('X' + axis.Index)}; }

TConvention FormatConvention(const std::string& path, std::string_view head) {
    const std::string extension = LowerExtension(path);
    for (const TConventionRow& row : kConventions)
        if (ListsExtension(row.Extensions, extension) && head.starts_with(row.Head)) return {row.Frame, row.Name};
    return {kYUpFrontZ, ""};
}

TModelFrame ModelFrame(const std::string& path, const std::optional<TFrame>& declared, std::optional<TAxis> upOverride,
                       std::optional<TAxis> frontOverride) {
    if (upOverride) {
        if (frontOverride) return {{*upOverride, *frontOverride}, ""};
        return {FrameForUp(*upOverride), "from --up"};
    }
    TModelFrame result;
    if (declared) {
        result = {*declared, "the file's declaration"};
    } else {
        // Only the one format whose extension is shared needs the head.
        const TConvention convention = FormatConvention(path, LowerExtension(path) == ".mdl" ? FileHead(path) : "");
        result = {convention.Frame, convention.Name.empty() ? "the common convention"
                                                            : "the " + std::string(convention.Name) + " convention"};
    }
    if (frontOverride) {
        if (frontOverride->Index == result.Frame.Up.Index)
            throw EConvertError(path, "the front " + AxisName(*frontOverride) + " lies along the up axis " +
                                          AxisName(result.Frame.Up) + "; give --up as well");
        result = {{result.Frame.Up, *frontOverride}, "--front, and the up axis of " + result.Reason};
    }
    return result;
}

std::string TakenAsLine(const TModelFrame& frame) {
    // The likeliest up axis where the assumed one is wrong: the other of
    // the two common ones.
    const char* other = frame.Frame.Up.Index == 1 ? "z" : "y";
    return "taken as " + AxisName(frame.Frame.Up) + " up with its front toward " + AxisName(frame.Frame.Front) +
           " (" + frame.Reason + "); if it lies on its side, try --up " + other + ", and --front to turn it";
}

std::size_t DropDegenerateTriangles(TTriangleMesh& mesh) {
    const std::size_t before = mesh.Triangles.size();
    std::erase_if(mesh.Triangles, [](const TTriangle& t) { return t[0] == t[1] || t[1] == t[2] || t[2] == t[0]; });
    return before - mesh.Triangles.size();
}

std::size_t DropDegenerateFaces(TTriangleMesh& mesh) {
    const std::size_t dropped = DropDegenerateTriangles(mesh);
    if (dropped > 0) DropUnusedVertices(mesh);
    return dropped;
}

bool IsFinite(const TPosition& position) {
    return std::isfinite(position[0]) && std::isfinite(position[1]) && std::isfinite(position[2]);
}

bool AllFinite(const TTriangleMesh& mesh) { return std::all_of(mesh.Positions.begin(), mesh.Positions.end(), IsFinite); }

void RotateToViewer(TTriangleMesh& mesh, TFrame frame) {
    // (front, right, up) is right-handed like (x, y, z), so this is a turn.
    const TAxis right = Cross(frame.Up, frame.Front);
    const std::array<TAxis, 3> source{frame.Front, right, frame.Up};
    for (TPosition& p : mesh.Positions) {
        const TPosition old = p;
        for (int i = 0; i < 3; ++i) p[i] = source[i].Sign < 0 ? -old[source[i].Index] : old[source[i].Index];
    }
}

void ReverseWinding(TTriangleMesh& mesh) {
    for (TTriangle& t : mesh.Triangles) std::swap(t[1], t[2]);
}

bool IsClosed(const TTriangleMesh& mesh) {
    std::vector<std::uint64_t> edges;
    edges.reserve(mesh.Triangles.size() * 3);
    for (const TTriangle& t : mesh.Triangles)
        for (int k = 0; k < 3; ++k) edges.push_back(std::uint64_t{t[k]} << 32 | t[(k + 1) % 3]);
    std::sort(edges.begin(), edges.end());
    if (std::adjacent_find(edges.begin(), edges.end()) != edges.end()) return false;
    return std::all_of(edges.begin(), edges.end(), [&](std::uint64_t edge) {
        return std::binary_search(edges.begin(), edges.end(), edge << 32 | edge >> 32);
    });
}

bool TurnRightSideOut(TTriangleMesh& mesh, const TBox& box) {
    // The volume first: it is cheap, and most models have it positive.
    if (SignedVolume6(mesh, Centre(box)) >= 0 || !IsClosed(mesh)) return false;
    ReverseWinding(mesh);
    return true;
}

bool FaceFlatModelToViewer(TTriangleMesh& mesh, const TBox& box) {
    if (mesh.Positions.empty()) return false;
    std::array<double, 3> extent{};
    for (int i = 0; i < 3; ++i) extent[i] = box[1][i] - box[0][i];
    const int thin = static_cast<int>(std::min_element(extent.begin(), extent.end()) - extent.begin());
    const double largest = *std::max_element(extent.begin(), extent.end());
    if (!(extent[thin] < kFlatRatio * largest)) return false;

    const TAxis front{thin, FlatModelFront(mesh, thin, box[0][thin], box[1][thin])};
    if (front == TAxis{0, 1}) return false;
    // Up stays up where the front lies in the horizontal plane; a model
    // lying flat is stood up about the screen's horizontal axis.
    const TAxis up = thin == 2 ? TAxis{0, -front.Sign} : TAxis{2, 1};
    RotateToViewer(mesh, {up, front});
    return true;
}

namespace {

// The silhouettes' grids: seen along an axis, cell (i, j) of the plane
// across it is covered when a triangle holds its centre; each row keeps +1
// where a covered run starts and -1 past its end. The cells are squares of
// one size for every axis.
struct TSilhouetteGrids {
    TBox Box;
    double Cell;
    std::array<int, 3> Columns, Rows;  // of the plane across each axis
};

int Across(int axis, int which) { return (axis + 1 + which) % 3; }

// A triangle's corners in the grids' units along each coordinate, each
// computed once when first wanted: most triangles are far smaller than a
// cell and cover none, which their rows alone show.
class TGridCorners {
public:
    TGridCorners(const TTriangleMesh& mesh, const TTriangle& t, const TSilhouetteGrids& grids)
        : Mesh(mesh), Triangle(t), Grids(grids) {}

    const std::array<double, 3>& Along(int coordinate) {
        if (!Known[coordinate]) {
            for (int k = 0; k < 3; ++k)
                Values[coordinate][k] =
                    (Mesh.Positions[Triangle[k]][coordinate] - Grids.Box[0][coordinate]) / Grids.Cell - 0.5;
            Known[coordinate] = true;
        }
        return Values[coordinate];
    }

private:
    const TTriangleMesh& Mesh;
    const TTriangle& Triangle;
    const TSilhouetteGrids& Grids;
    std::array<std::array<double, 3>, 3> Values;
    std::array<bool, 3> Known{};
};

// Adds the runs of cells the triangle covers, projected along axis, to runs.
void AddCoveredRuns(TGridCorners& corners, int axis, const TSilhouetteGrids& grids, std::vector<int>& runs) {
    const int columns = grids.Columns[axis], rows = grids.Rows[axis];
    const std::array<double, 3>& down = corners.Along(Across(axis, 1));
    const double low = std::min({down[0], down[1], down[2]});
    const double high = std::max({down[0], down[1], down[2]});
    const int firstRow = std::max(0, static_cast<int>(std::ceil(low)));
    const int lastRow = std::min(rows - 1, static_cast<int>(std::floor(high)));
    if (firstRow > lastRow) return;
    const std::array<double, 3>& across = corners.Along(Across(axis, 0));
    std::array<std::array<double, 2>, 3> corner;
    for (int k = 0; k < 3; ++k) corner[k] = {across[k], down[k]};
    for (int row = firstRow; row <= lastRow; ++row) {
        // Where the row's centre line crosses the triangle's edges.
        double left = std::numeric_limits<double>::infinity(), right = -left;
        for (int k = 0; k < 3; ++k) {
            const auto& p = corner[k];
            const auto& q = corner[(k + 1) % 3];
            if ((p[1] < row && q[1] < row) || (p[1] > row && q[1] > row)) continue;
            if (p[1] == q[1]) {
                left = std::min({left, p[0], q[0]});
                right = std::max({right, p[0], q[0]});
                continue;
            }
            const double x = p[0] + (row - p[1]) / (q[1] - p[1]) * (q[0] - p[0]);
            left = std::min(left, x);
            right = std::max(right, x);
        }
        const int from = std::max(0, static_cast<int>(std::ceil(left)));
        const int to = std::min(columns - 1, static_cast<int>(std::floor(right)));
        if (from > to) continue;
        int* line = &runs[static_cast<std::size_t>(row) * (columns + 1)];
        ++line[from];
        --line[to + 1];
    }
}

// The cells covered where runs, one grid's for each share, are added up.
std::size_t CoveredCells(const std::vector<const std::vector<int>*>& runs, int columns, int rows) {
    std::size_t covered = 0;
    for (int row = 0; row < rows; ++row) {
        int depth = 0;
        for (int column = 0; column < columns; ++column) {
            for (const std::vector<int>* share : runs)
                depth += (*share)[static_cast<std::size_t>(row) * (columns + 1) + column];
            if (depth > 0) ++covered;
        }
    }
    return covered;
}

// Triangles per share of the silhouettes' work on a thread of its own.
constexpr std::size_t kSilhouetteTriangles = 1 << 16;

}  // namespace

std::vector<std::size_t> SilhouetteCells(const TTriangleMesh& mesh, const TBox& box,
                                         std::span<const TAxis> directions) {
    std::vector<std::size_t> cells(directions.size(), 0);
    if (mesh.Positions.empty()) return cells;
    TSilhouetteGrids grids{box, 0, {}, {}};
    double largest = 0;
    for (int i = 0; i < 3; ++i) largest = std::max(largest, box[1][i] - box[0][i]);
    if (!(largest > 0)) return cells;
    grids.Cell = largest / kSilhouetteCells;
    for (int axis = 0; axis < 3; ++axis) {
        grids.Columns[axis] = static_cast<int>((box[1][Across(axis, 0)] - box[0][Across(axis, 0)]) / grids.Cell) + 1;
        grids.Rows[axis] = static_cast<int>((box[1][Across(axis, 1)] - box[0][Across(axis, 1)]) / grids.Cell) + 1;
    }
    // One grid for each direction asked, by axis and facing -, +.
    constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    std::array<std::array<std::size_t, 2>, 3> gridOf;
    for (auto& axis : gridOf) axis = {kNone, kNone};
    std::vector<int> gridAxis;
    for (const TAxis direction : directions) {
        std::size_t& grid = gridOf[direction.Index][direction.Sign > 0];
        if (grid == kNone) {
            grid = gridAxis.size();
            gridAxis.push_back(direction.Index);
        }
    }
    const auto gridRuns = [&](std::size_t grid) {
        return static_cast<std::size_t>(grids.Rows[gridAxis[grid]]) * (grids.Columns[gridAxis[grid]] + 1);
    };
    // Consecutive runs of triangles side by side, each into grids of its
    // own; the sums of integers come out the same for any number of them.
    const std::size_t count = mesh.Triangles.size();
    const std::size_t shares = std::clamp<std::size_t>(AvailableProcessors(), 1, count / kSilhouetteTriangles + 1);
    std::vector<std::vector<std::vector<int>>> runs(shares);
    ForEachIndex(shares, shares, [&](std::size_t share) {
        std::vector<std::vector<int>>& own = runs[share];
        for (std::size_t grid = 0; grid < gridAxis.size(); ++grid) own.emplace_back(gridRuns(grid), 0);
        for (std::size_t i = count * share / shares; i < count * (share + 1) / shares; ++i) {
            const TTriangle& t = mesh.Triangles[i];
            const TPosition& a = mesh.Positions[t[0]];
            const TVector facing = Cross(Minus(mesh.Positions[t[1]], a), Minus(mesh.Positions[t[2]], a));
            TGridCorners corners(mesh, t, grids);
            for (int axis = 0; axis < 3; ++axis) {
                if (facing[axis] == 0) continue;
                const std::size_t grid = gridOf[axis][facing[axis] > 0];
                if (grid != kNone) AddCoveredRuns(corners, axis, grids, own[grid]);
            }
        }
    });
    std::vector<std::size_t> covered(gridAxis.size());
    ForEachIndex(gridAxis.size(), AvailableProcessors(), [&](std::size_t grid) {
        std::vector<const std::vector<int>*> shareRuns;
        for (const auto& own : runs) shareRuns.push_back(&own[grid]);
        covered[grid] = CoveredCells(shareRuns, grids.Columns[gridAxis[grid]], grids.Rows[gridAxis[grid]]);
    });
    for (std::size_t i = 0; i < directions.size(); ++i)
        cells[i] = covered[gridOf[directions[i].Index][directions[i].Sign > 0]];
    return cells;
}

bool TurnBroadSideToViewer(TTriangleMesh& mesh, const TBox& box) {
    if (mesh.Positions.empty()) return false;
    const double width = box[1][0] - box[0][0], depth = box[1][1] - box[0][1], height = box[1][2] - box[0][2];
    // Each side the up axis allows, with the turn that brings it to +X.
    struct TSide {
        TAxis Direction;
        TFrame Frame;
    };
    std::vector<TSide> sides{{{0, -1}, {{2, 1}, {0, -1}}}, {{1, 1}, {{2, 1}, {1, 1}}}, {{1, -1}, {{2, 1}, {1, -1}}}};
    // A low model, such as a terrain, may show its top or its bottom too.
    if (4 * height <= std::min(width, depth))
        sides.insert(sides.end(), {{{2, 1}, {{0, -1}, {2, 1}}}, {{2, -1}, {{0, 1}, {2, -1}}}});
    std::vector<TAxis> directions{{0, 1}};
    for (const TSide& side : sides) directions.push_back(side.Direction);
    const std::vector<std::size_t> cells = SilhouetteCells(mesh, box, directions);
    const std::size_t front = cells[0];
    std::size_t broadest = front;
    const TSide* turn = nullptr;
    for (std::size_t i = 0; i < sides.size(); ++i)
        if (cells[i + 1] > broadest) {
            broadest = cells[i + 1];
            turn = &sides[i];
        }
    if (!turn || !(static_cast<double>(front) < kEdgeOnShare * static_cast<double>(broadest))) return false;
    RotateToViewer(mesh, turn->Frame);
    return true;
}

void FitToView(TTriangleMesh& mesh, double radius) {
    if (mesh.Positions.empty()) return;
    const TVector centre = Centre(BoundingBox(mesh));
    double farthest = 0;
    for (const TPosition& p : mesh.Positions) {
        const TVector d = Minus(p, centre);
        farthest = std::max(farthest, d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    }
    farthest = std::sqrt(farthest);
    const double scale = farthest > 0 ? radius / farthest : 1.0;
    for (TPosition& p : mesh.Positions) {
        const TVector d = Minus(p, centre);
        p = {static_cast<float>(d[0] * scale), static_cast<float>(d[1] * scale), static_cast<float>(d[2] * scale)};
    }
}

}  // namespace convert
