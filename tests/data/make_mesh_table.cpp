// Writes the golden mesh table: DIR/mesh_table.man, a mesh file with
// numbers in every notation the loader takes and at the edges of the range
// of singles, vertices used by hundreds of corners, by none, or only by
// faces whose normals are NaNs; and DIR/mesh_table.txt, the bits of that
// mesh as our loader and normals give them on x86-64. Built and run on x86
// only, where the x87 unit is the normals' definition:
//   make_mesh_table tests/data
#include <cstdio>
#include <exception>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "mesh/Mesh.h"
#include "runtime/system.h"
#include "mesh_table.h"

namespace {

// Three to a vertex: the reader's notations, its short and long forms, and
// values that round to subnormals, to zero or onto ties between two
// singles; last, two vertices with values that round to the largest single
// or beyond it.
const char* const kEdgeNumbers[] = {
    "0", "-0", "+.5", "5.", "-.25", "1E+3", "1e-3", "2.5E-1", "+7e+0",
    "16777217", "16777219", "0.1", "-2.675", "9.999999999", "1677721.7", "00000000001", "0.30000000000000004441",
    "123456789012345678901234567890", "1e-50", "1.17549435e-38", "1.4e-45", "7.0064923e-46", "7e-46", "-1.5e-40",
    "0.000000000000000000000000000000000000000000001401298464324817", "-1e-45", "2e-45",
    "3.4028235e38", "3.40282357e38", "-3.4028236e38", "1e39", "-1e999", "-0.0",
};
constexpr int kEdgeVertices = sizeof kEdgeNumbers / sizeof kEdgeNumbers[0] / 3;
constexpr int kFiniteEdgeVertices = kEdgeVertices - 2;
constexpr int kRandomVertices = 150;
constexpr int kUnusedVertices = 6;
constexpr int kFanFaces = 300;    // around one vertex: more corners than 8 bits count
constexpr int kRandomFaces = 250;
constexpr int kEdgeFaces = 20;

class Writer {
public:
    std::string text;

    int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    // One coordinate as files write them: six decimals, few, or an exponent.
    std::string Coordinate() {
        const double value = Between(-5000000, 5000000) / 1e6;
        char number[40];
        switch (Between(0, 3)) {
        case 0: std::snprintf(number, sizeof number, "%.3f", value); break;
        case 1: std::snprintf(number, sizeof number, "%.9e", value * 1e-20); break;
        default: std::snprintf(number, sizeof number, "%.6f", value); break;
        }
        return number;
    }

    // The end of a record: a plain or a Windows line break, or a remark.
    void EndLine() {
        switch (Between(0, 5)) {
        case 0: text += "\r\n"; break;
        case 1: text += " remark 1 2 3\n"; break;
        default: text += "\n"; break;
        }
    }

    // A corner index as written: plain, signed, zero-led or 65536 on.
    std::string Corner(int index) {
        switch (Between(0, 7)) {
        case 0: return "+" + std::to_string(index);
        case 1: return "000" + std::to_string(index);
        case 2: return std::to_string(index + 65536);
        default: return std::to_string(index);
        }
    }

    void Face(int a, int b, int c) {
        text += Corner(a) + " " + Corner(b) + "\t" + Corner(c);
        EndLine();
    }

private:
    std::mt19937 random_{20261222};
};

std::string MeshText() {
    Writer w;
    const int vertices = kEdgeVertices + kRandomVertices + kUnusedVertices;
    w.text += std::to_string(vertices) + " vertices\n";
    for (int i = 0; i < kEdgeVertices; ++i) {
        w.text += std::string(kEdgeNumbers[3 * i]) + " " + kEdgeNumbers[3 * i + 1] + "  " + kEdgeNumbers[3 * i + 2];
        w.EndLine();
    }
    for (int i = 0; i < kRandomVertices + kUnusedVertices; ++i) {
        w.text += w.Coordinate() + " " + w.Coordinate() + " " + w.Coordinate();
        w.EndLine();
    }
    // The last vertices are named by no face.
    const int first = kEdgeVertices, last = kEdgeVertices + kRandomVertices - 1;
    w.text += std::to_string(kFanFaces + kRandomFaces + kEdgeFaces) + "\n";
    for (int i = 0; i < kFanFaces; ++i) w.Face(first, w.Between(first + 1, last), w.Between(first + 1, last));
    for (int i = 0; i < kRandomFaces; ++i) {
        const int a = w.Between(first, last), b = w.Between(first, last);
        // Some faces name one vertex twice.
        w.Face(a, b, w.Between(0, 9) == 0 ? a : w.Between(first, last));
    }
    // Among the edge vertices alone, the infinite ones apart, so that
    // their NaNs reach no other vertex.
    for (int i = 0; i < kEdgeFaces; ++i) {
        const bool infinite = i % 4 == 0;
        const int low = infinite ? kFiniteEdgeVertices : 0, high = infinite ? kEdgeVertices - 1 : kFiniteEdgeVertices - 1;
        w.Face(w.Between(low, high), w.Between(low, high), w.Between(low, high));
    }
    return w.text;
}

void Write(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary);
    file << text;
    if (!file.flush()) throw std::runtime_error("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_mesh_table DIR\n");
        return 2;
    }
    platform::Set8087CW(0x133F);
    const std::string dir = argv[1];
    try {
        Write(dir + "/mesh_table.man", MeshText());
        TGLMesh1 mesh;
        mesh.LoadFromFile(dir + "/mesh_table.man");
        Write(dir + "/mesh_table.txt",
              "# The bits of mesh_table.man as loaded on x86-64, from tests/data/make_mesh_table:\n"
              "# the counts; per vertex its position and normal, per face its corners and\n"
              "# normal, each single as a hex word.\n" +
                  meshtable::MeshBits(mesh));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_mesh_table: %s\n", error.what());
        return 1;
    }
    return 0;
}
