// The conversion from start to end, and what it says about itself.
#include "converter/Convert.h"

#include "Import.h"
#include "Output.h"
#include "Prepare.h"
#include "ProgramSystem.h"
#include "Simplify.h"
#include "Texture.h"
#include "Weld.h"
#include "Workers.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "assets/SphereMapFiles.h"

namespace convert {

namespace {

const char* const kProgram = "spinview-convert";

// Keeps two significant digits: a share of 0.0123 gives "1.2%".
std::string Percent(double share) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2g%%", share * 100);
    return text;
}

// The viewer opens the bitmaps by name: one it cannot open, such as a link
// to nowhere, is as good as missing.
bool Missing(const std::filesystem::path& path) { return !CanOpen(path); }

// One row of the table in Convert. Image refers to a string in the settings and copies nothing, so
// the settings must outlive the row. Bundled is called only when its bitmap is to be written.
struct TTextureFile {
    const char* Name;
    const std::string& Image;  // empty: the bundled sphere map where missing
    std::string_view (*Bundled)();
};

std::string SimplifiedLine(const TSimplifyReport& report) {
    std::string line = std::string(kProgram) + ": simplified from " + std::to_string(report.VerticesBefore) +
                       " vertices, " + std::to_string(report.TrianglesBefore) + " triangles to " +
                       std::to_string(report.VerticesAfter) + " vertices, " + std::to_string(report.TrianglesAfter) +
                       " triangles, error " + Percent(report.RelativeError) + " of the model's size";
    if (report.Sloppy) line += " (the shape-keeping simplifier stalled; the coarser one was used)";
    return line;
}

// The bytes of the well-formed UTF-8 character text starts with, 0 if it
// starts with none: a stray or overlong byte, a surrogate, or one cut off.
std::size_t Utf8Length(std::string_view text) {
    // char may be signed, so the bytes are made unsigned before they are compared with 0x80 and
    // above.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    // Four lead bytes narrow these bounds. After e0 a second byte below a0, and after f0 one below
    // 90, would make an overlong form; after ed, a0 and up would be a surrogate (ed a0 80 is
    // U+D800); after f4, 90 and up would pass U+10FFFF.
    unsigned char low = 0x80, high = 0xbf;  // the bounds of the second byte
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0) low = 0xa0;
        if (lead == 0xed) high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0) low = 0x90;
        if (lead == 0xf4) high = 0x8f;
    } else {
        // Bytes 80 to bf only continue a character, c0 and c1 could start only overlong forms, and
        // f5 to ff lie beyond Unicode's range.
        return 0;
    }
    // The length test comes first, so that byte(1) and the loop below stay inside text.
    if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xbf) return 0;
    return length;
}

// A C0 or C1 control character, or DEL: what a terminal acts on.
bool IsControl(std::string_view character) {
    const auto lead = static_cast<unsigned char>(character[0]);
    // In UTF-8 the C1 controls are c2 80 to c2 9f. Reading the second byte relies on the caller
    // passing a whole character, as Printable does by testing length == 0 first.
    return lead < 0x20 || lead == 0x7f || (lead == 0xc2 && static_cast<unsigned char>(character[1]) < 0xa0);
}

// Works byte by byte, so the control character c2 85 comes out as \xc2\x85 and an escape character
// as \x1b.
void AppendEscaped(std::string& shown, std::string_view bytes) {
    static const char kDigits[] = "0123456789abcdef";
    for (const char c : bytes) {
        switch (c) {
        case '\n': shown += "\\n"; break;
        case '\t': shown += "\\t"; break;
        case '\r': shown += "\\r"; break;
        default: {
            const auto byte = static_cast<unsigned char>(c);
            shown += "\\x";
            shown += kDigits[byte >> 4];
            shown += kDigits[byte & 15];
        }
        }
    }
}

}  // namespace

std::string Printable(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    while (!text.empty()) {
        const std::size_t length = Utf8Length(text);
        // A malformed start yields one byte to escape, so the loop always moves on and tries again
        // at the next byte: ff 41 becomes \xff followed by A.
        const std::string_view character = text.substr(0, std::max<std::size_t>(length, 1));
        if (length == 0 || IsControl(character))
            AppendEscaped(shown, character);
        else
            shown += character;
        text.remove_prefix(character.size());
    }
    return shown;
}

// The whole line is escaped, since a file name may hold line feeds or terminal codes; the result
// stays on one line.
std::string ErrorLine(const EConvertError& error) {
    return Printable(std::string(kProgram) + ": " + error.File + ": " + error.what());
}

// With notes the line reads, for instance, "out/man: 8 vertices, 12 triangles (welded from 24
// vertices, faces reversed)"; without notes the brackets are left out.
std::string SummaryLine(const TSummary& summary) {
    std::string line = summary.MeshFile + ": " + std::to_string(summary.Vertices) + " vertices, " +
                       std::to_string(summary.Triangles) + " triangles";
    std::vector<std::string> notes;
    if (summary.Weld.VerticesBefore != summary.Weld.VerticesAfter)
        notes.push_back("welded from " + std::to_string(summary.Weld.VerticesBefore) + " vertices");
    if (summary.Weld.DegenerateDropped > 0)
        notes.push_back("dropped " + std::to_string(summary.Weld.DegenerateDropped) + " degenerate triangles");
    if (summary.Flipped) notes.push_back("faces reversed");
    if (summary.TurnedOut) notes.push_back("turned right side out");
    if (summary.TurnedFlat) notes.push_back("flat, turned to face the viewer");
    if (summary.TurnedBroadSide) notes.push_back("turned its broadest side to the viewer");
    if (summary.Simplified)
        notes.push_back("simplified from " + std::to_string(summary.Simplified->TrianglesBefore) + " triangles");
    for (std::size_t i = 0; i < notes.size(); ++i) line += (i == 0 ? " (" : ", ") + notes[i];
    if (!notes.empty()) line += ")";
    return Printable(line);
}

// Edits model.Mesh in place, and throws EConvertError for coordinates that are not finite or when
// no triangle is left after the weld. progress may be empty, but notice is called untested and
// must hold a function.
TSummary PrepareMesh(TImport& model, const TSettings& settings, const TProgress& progress,
                     const std::function<void(const std::string&)>& notice) {
    TSummary summary;
    TTriangleMesh& mesh = model.Mesh;
    if (progress) progress("welding", -1);
    // Before the weld, which would join equal NaN corners and drop their
    // triangles as degenerate.
    if (!AllFinite(mesh)) throw EConvertError(settings.Input, "the model has coordinates that are not finite numbers");
    if (model.Weld) {
        // Welded as it was read; what is welded has no degenerate triangles
        // left, unless the reader, which parsed a hostile file, says wrong.
        summary.Weld = *model.Weld;
        // Adds to the count the reader reported; the vertices are then counted afresh from the
        // mesh, not taken from the report.
        summary.Weld.DegenerateDropped += DropDegenerateFaces(mesh);
        summary.Weld.VerticesAfter = mesh.Positions.size();
    } else {
        summary.Weld = WeldByPosition(mesh);
    }
    if (mesh.Triangles.empty()) throw EConvertError(settings.Input, "the model holds only degenerate triangles");

    const TModelFrame frame = ModelFrame(settings.Input, model.DeclaredFrame, settings.Up, settings.Front);
    if (!frame.Reason.empty()) notice(std::string(kProgram) + ": " + TakenAsLine(frame));
    // Must come before the box is measured, as the checks below share that one box in the viewer's
    // orientation.
    RotateToViewer(mesh, frame.Frame);
    // The turns below move no vertex until one turns the model, the last.
    const TBox box = BoundingBox(mesh);
    // A flip that was asked for rules out the automatic turn, which could otherwise undo it.
    if (settings.Flip) {
        ReverseWinding(mesh);
        summary.Flipped = true;
    } else if (TurnRightSideOut(mesh, box)) {
        summary.TurnedOut = true;
        notice(std::string(kProgram) + ": the model is closed but its faces point inward; turned it right side out");
    }
    // At most one of these two turns is made, so neither works from a box the other has made
    // stale. A flat model is turned even when a front was set; the broad-side turn is skipped
    // then.
    if (FaceFlatModelToViewer(mesh, box)) {
        summary.TurnedFlat = true;
        notice(std::string(kProgram) + ": the model is flat; turned its front toward the viewer");
    } else if (!settings.Front && TurnBroadSideToViewer(mesh, box)) {
        summary.TurnedBroadSide = true;
        notice(std::string(kProgram) + ": the model is nearly edge-on from its front; turned its broadest side "
                                       "toward the viewer");
    }
    // Comes before the fit, so that the fit works on the vertices that will be written; the
    // summary's counts are taken after both.
    summary.Simplified = SimplifyToFit(mesh, settings.MaxVertices, settings.Input, progress);
    if (summary.Simplified) notice(SimplifiedLine(*summary.Simplified));
    if (settings.Fit) FitToView(mesh, settings.Radius);
    summary.Vertices = mesh.Positions.size();
    summary.Triangles = mesh.Triangles.size();
    return summary;
}

// Gives MeshText a way to run its indexed pieces of work through ForEachIndex, which is told the
// number of processors.
std::string MeshFileText(const TTriangleMesh& mesh) {
    const auto sideBySide = [](std::size_t count, const std::function<void(std::size_t)>& work) {
        ForEachIndex(count, AvailableProcessors(), work);
    };
    return MeshText(mesh.Positions, mesh.Triangles, sideBySide);
}

// Gathers the outputs in memory and writes them in one call at the end, so an exception before
// that call means none of them has been written.
TSummary Convert(const TSettings& settings, const TProgress& progress,
                 const std::function<void(const std::string&)>& notice) {
    const std::filesystem::path folder = PathFromUtf8(settings.OutputDir);
    // The images first: a bad one ends the run before the long work.
    const TTextureFile textures[] = {{"textyr1.bmp", settings.Texture1, assets::WarmMetalSphereMapFile},
                                     {"textyr2.bmp", settings.Texture2, assets::StudioSphereMapFile}};
    std::vector<TOutputFile> files;
    for (const TTextureFile& texture : textures)
        if (!texture.Image.empty()) files.push_back({texture.Name, TextureBitmap(texture.Image)});

    TImport model = ImportModel(settings.Input, progress);
    TSummary summary = PrepareMesh(model, settings, progress, notice);
    summary.MeshFile = Utf8FromPath(folder / "man");

    // Bundled maps only fill gaps: with Texture1 set, Texture2 empty and a textyr2.bmp that opens,
    // files ends up with textyr1.bmp and man, and the existing textyr2.bmp stays.
    for (const TTextureFile& texture : textures)
        if (texture.Image.empty() && Missing(folder / texture.Name))
            files.push_back({texture.Name, std::string(texture.Bundled())});
    try {
        files.push_back({"man", MeshFileText(model.Mesh)});
    } catch (const std::invalid_argument& error) {
        // Turned into an EConvertError, the failure carries the mesh file's path, which ErrorLine
        // prints.
        throw EConvertError(summary.MeshFile, error.what());
    }
    WriteFilesAtomically(folder, files);
    return summary;
}

}  // namespace convert
