// The conversion from start to end, and what it says about itself.
#include "converter/Convert.h"

#include <cstdio>
#include <future>
#include <iterator>
#include <system_error>

#include "tools/sphere_maps.h"

namespace convert {

namespace {

const char* const kProgram = "spinview-convert";

std::string Percent(double share) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2g%%", share * 100);
    return text;
}

bool Missing(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::not_found;
}

struct TTextureFile {
    const char* Name;
    const std::string& Image;  // empty: the bundled sphere map where missing
    std::string (*Bundled)();
};

std::string SimplifiedLine(const TSimplifyReport& report) {
    std::string line = std::string(kProgram) + ": simplified from " + std::to_string(report.VerticesBefore) +
                       " vertices, " + std::to_string(report.TrianglesBefore) + " triangles to " +
                       std::to_string(report.VerticesAfter) + " vertices, " + std::to_string(report.TrianglesAfter) +
                       " triangles, error " + Percent(report.RelativeError) + " of the model's size";
    if (report.Sloppy) line += " (the shape-keeping simplifier stalled; the coarser one was used)";
    return line;
}

}  // namespace

std::string ErrorLine(const EConvertError& error) {
    return std::string(kProgram) + ": " + error.File + ": " + error.what();
}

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
    if (summary.Simplified)
        notes.push_back("simplified from " + std::to_string(summary.Simplified->TrianglesBefore) + " triangles");
    for (std::size_t i = 0; i < notes.size(); ++i) line += (i == 0 ? " (" : ", ") + notes[i];
    if (!notes.empty()) line += ")";
    return line;
}

TSummary PrepareMesh(TImport& model, const TSettings& settings, const TProgress& progress,
                     const std::function<void(const std::string&)>& notice) {
    TSummary summary;
    TTriangleMesh& mesh = model.Mesh;
    if (progress) progress("welding", -1);
    summary.Weld = WeldByPosition(mesh);
    if (!AllFinite(mesh)) throw EConvertError(settings.Input, "the model has coordinates that are not finite numbers");
    if (mesh.Triangles.empty()) throw EConvertError(settings.Input, "the model holds only degenerate triangles");

    RotateToViewer(mesh, ModelFrame(settings.Input, model.DeclaredFrame, settings.Up));
    if (settings.Flip) {
        ReverseWinding(mesh);
        summary.Flipped = true;
    } else if (TurnRightSideOut(mesh)) {
        summary.TurnedOut = true;
        notice(std::string(kProgram) + ": the model is closed but its faces point inward; turned it right side out");
    }
    if (FaceFlatModelToViewer(mesh)) {
        summary.TurnedFlat = true;
        notice(std::string(kProgram) + ": the model is flat; turned its front toward the viewer");
    }
    summary.Simplified = SimplifyToFit(mesh, settings.MaxVertices, settings.Input, progress);
    if (summary.Simplified) notice(SimplifiedLine(*summary.Simplified));
    if (settings.Fit) FitToView(mesh, settings.Radius);
    summary.Vertices = mesh.Positions.size();
    summary.Triangles = mesh.Triangles.size();
    return summary;
}

TSummary Convert(const TSettings& settings, const TProgress& progress,
                 const std::function<void(const std::string&)>& notice) {
    const std::filesystem::path folder = settings.OutputDir;
    // The images first: a bad one ends the run before the long work.
    const TTextureFile textures[] = {{"textyr1.bmp", settings.Texture1, assets::WarmMetalSphereMap},
                                     {"textyr2.bmp", settings.Texture2, assets::StudioSphereMap}};
    std::vector<TOutputFile> files;
    for (const TTextureFile& texture : textures)
        if (!texture.Image.empty()) files.push_back({texture.Name, TextureBitmap(texture.Image)});
    // Drawing a bundled sphere map takes longer than reading most models:
    // drawn meanwhile, each on a thread of its own where there is one.
    std::future<std::string> bundled[std::size(textures)];
    for (std::size_t i = 0; i < std::size(textures); ++i) {
        if (!textures[i].Image.empty() || !Missing(folder / textures[i].Name)) continue;
        try {
            bundled[i] = std::async(std::launch::async, textures[i].Bundled);
        } catch (const std::system_error&) {
            // No thread to be had: drawn when written.
        }
    }

    TImport model = ImportModel(settings.Input, progress);
    TSummary summary = PrepareMesh(model, settings, progress, notice);
    summary.MeshFile = (folder / "man").string();

    for (std::size_t i = 0; i < std::size(textures); ++i)
        if (textures[i].Image.empty() && Missing(folder / textures[i].Name))
            files.push_back({textures[i].Name, bundled[i].valid() ? bundled[i].get() : textures[i].Bundled()});
    try {
        files.push_back({"man", MeshText(model.Mesh.Positions, model.Mesh.Triangles)});
    } catch (const std::invalid_argument& error) {
        throw EConvertError(summary.MeshFile, error.what());
    }
    WriteFilesAtomically(folder, files);
    return summary;
}

}  // namespace convert
