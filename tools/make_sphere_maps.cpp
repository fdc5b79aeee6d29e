// make_sphere_maps FILE
//
// Writes FILE, a C++ source defining assets::WarmMetalSphereMapFile() and
// assets::StudioSphereMapFile() over the bytes WarmMetalSphereMap() and
// StudioSphereMap() draw, so that a program can write the bundled maps
// without spending some 300 ms of processor time drawing them.
//
// The bytes go into string literals, which the compiler reads far faster
// than an initialiser list of as many numbers: under half a second.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "assets/SphereMaps.h"

namespace {

constexpr std::size_t kBytesPerLine = 64;

// The bytes as literal text: printable ASCII as it is, the rest as three
// octal digits, which can never run on into a digit that follows.
std::string Literal(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size() * 5);  // four characters a byte at most, and the lines' breaks
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i % kBytesPerLine == 0) text += i == 0 ? "    \"" : "\"\n    \"";
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte >= 0x20 && byte < 0x7f && byte != '"' && byte != '\\') {
            text += static_cast<char>(byte);
        } else {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\%03o", byte);
            text += escape;
        }
    }
    return text + "\"";
}

// A function over a literal of its own rather than a named array, whose
// bytes the debugger's tables would hold a second time; "sv" counts every
// byte but the literal's terminating zero.
std::string Accessor(const char* name, std::string_view bytes) {
    return std::string("std::string_view ") + name + "File() {\n    return\n" + Literal(bytes) + "sv;\n}\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sphere_maps FILE\n");
        return EXIT_FAILURE;
    }
    const std::string source = "// Written by make_sphere_maps: the bundled sphere maps' files.\n"
                               "#include \"assets/SphereMapFiles.h\"\n\n"
                               "using namespace std::string_view_literals;\n\n"
                               "namespace assets {\n\n" +
                               Accessor("WarmMetalSphereMap", assets::WarmMetalSphereMap()) + "\n" +
                               Accessor("StudioSphereMap", assets::StudioSphereMap()) +
                               "\n}  // namespace assets\n";
    // Written aside and moved into place, so that a failed run leaves no
    // half file that the build would take as made.
    const std::filesystem::path path = argv[1];
    std::filesystem::path partial = path;
    partial += ".partial";
    std::ofstream file(partial, std::ios::binary);
    file << source;
    file.close();
    std::error_code error;
    if (file) std::filesystem::rename(partial, path, error);
    if (!file || error) {
        std::fprintf(stderr, "make_sphere_maps: cannot write %s\n", argv[1]);
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
