// The golden mesh table, made on x86-64: every processor must load its mesh
// file to the same bits, positions, face normals and vertex normals alike.
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

#include "mesh/Mesh.h"
#include "mesh_table.h"

namespace {

TEST(MeshTable, LoadingTheTabledFileGivesTheTabledBits) {
    const std::string dir = SPINVIEW_MESH_TABLE_DIR;
    TGLMesh1 mesh;
    mesh.LoadFromFile(dir + "/mesh_table.man");
    std::istringstream loaded(meshtable::MeshBits(mesh));

    std::ifstream table(dir + "/mesh_table.txt");
    ASSERT_TRUE(table) << "cannot open " << dir << "/mesh_table.txt";
    std::string expected, got;
    int records = 0;
    while (std::getline(table, expected)) {
        if (expected.empty() || expected[0] == '#') continue;
        ++records;
        ASSERT_TRUE(std::getline(loaded, got)) << "the mesh ends before record " << records << ": " << expected;
        ASSERT_EQ(got, expected) << "record " << records;
    }
    EXPECT_FALSE(std::getline(loaded, got)) << "the mesh goes on after the table: " << got;
    EXPECT_GT(records, 1);
}

}  // namespace
