// Writes the golden table of face normals: the triangles of every tie
// class and edge the normals' tests know, and random ones of every kind,
// each with its normal as the x87 unit computes the definition. Built and
// run on x86 only, where that unit is the definition:
//   make_normal_table > tests/data/face_normals.txt
#include <cstdio>

#include "mesh/FaceNormalExtended.h"
#include "runtime/system.h"
#include "normal_cases.h"

using namespace normalcases;

namespace {

void Row(const Triangle& t) {
    TVector3 normal{};
    FaceNormalExtended(t[0], t[1], t[2], normal);
    std::printf("%s %s\n", Hex(t).c_str(), Hex(normal).c_str());
}

}  // namespace

int main() {
    platform::Set8087CW(0x133F);
    std::printf("# Face normals as the x87 unit computes them at 64-bit precision, from\n"
                "# tests/data/make_normal_table. Each row holds the bits of twelve singles in hex:\n"
                "# the corners A, B, C (x, y, z each) and the normal (x, y, z).\n");
    RandomPoints random;
    for (const Triangle& t : TiesAndEdges(64, random)) Row(t);
    for (const PointKind kind : kAllKinds)
        for (int i = 0; i < 48; ++i) Row(random.RandomTriangle(kind));
    return 0;
}
