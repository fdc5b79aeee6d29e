// The face normals of the golden table, made by the x87 unit on x86-64:
// every processor must give their bits, on every path.
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "mesh/Mesh.h"
#include "normal_cases.h"

namespace {

using namespace normalcases;

// One line of the table: nine words for three corners, then three for the normal expected of them.
// ReadTable builds the rows; the tests compare bits, so a normal that is merely close fails.
struct Row {
    Triangle corners;
    TVector3 normal;
};

// The word is the float's bit pattern in hexadecimal, so 3F800000 gives 1 and no decimal rounding
// comes between the table and the test. A word that starts with no hexadecimal digit makes stoul
// throw.
float FromHex(const std::string& word) { return std::bit_cast<float>(static_cast<std::uint32_t>(std::stoul(word, nullptr, 16))); }

// The rows of the table; a malformed one fails the test.
std::vector<Row> ReadTable() {
    std::ifstream file(SPINVIEW_NORMAL_TABLE);
    EXPECT_TRUE(file) << "cannot open " << SPINVIEW_NORMAL_TABLE;
    std::vector<Row> rows;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::vector<float> values;
        for (std::string word; words >> word;) values.push_back(FromHex(word));
        EXPECT_EQ(values.size(), 12u) << line;
        // The EXPECT above records the failure but goes on; returning here keeps values[9 + i]
        // from reading past a short row.
        if (values.size() != 12) return {};
        Row row{};
        // Value 5 is corner 1, coordinate 2.
        for (int i = 0; i < 9; ++i) row.corners[i / 3][i % 3] = values[i];
        for (int i = 0; i < 3; ++i) row.normal[i] = values[9 + i];
        rows.push_back(row);
    }
    EXPECT_FALSE(rows.empty());
    return rows;
}

TEST(NormalTable, FaceNormalGivesTheTabledBits) {
    for (const Row& row : ReadTable()) {
        TVector3 normal{};
        FaceNormal(row.corners[0], row.corners[1], row.corners[2], normal);
        EXPECT_TRUE(SameBits(normal, row.normal))
            << Hex(row.corners) << ": " << Hex(normal) << " instead of " << Hex(row.normal);
    }
}

TEST(NormalTable, ComputeFaceNormalsGivesTheTabledBitsOnEveryPath) {
    const std::vector<Row> rows = ReadTable();
    TGLMesh1 mesh;
    for (const Row& row : rows) {
        // Corner indices have 16 bits, so the cast holds for at most 21845 rows, three vertices
        // each. No vertex is shared: face i stays row i.
        const auto first = static_cast<std::uint16_t>(mesh.Vertices.size());
        for (const TVector3& corner : row.corners) mesh.Vertices.push_back({corner, {}});
        mesh.Faces.push_back({{first, static_cast<std::uint16_t>(first + 1), static_cast<std::uint16_t>(first + 2)}, {}});
    }
    for (const bool wide : {true, false}) {
        const WidePath path(wide);
        mesh.ComputeFaceNormals();
        for (std::size_t i = 0; i < rows.size(); ++i)
            EXPECT_TRUE(SameBits(mesh.Faces[i].Normal, rows[i].normal))
                << "row " << i << ", wide path " << (wide ? "on" : "off") << ": " << Hex(mesh.Faces[i].Normal)
                << " instead of " << Hex(rows[i].normal);
    }
}

}  // namespace
