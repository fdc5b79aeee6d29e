// Reading a model in the reader process: our own readers for the formats
// they read, assimp for the rest.
#include <string>
#include <string_view>

#include "OwnReaders.h"
#include "ReadModel.h"
#include "ReaderFiles.h"
#include "Weld.h"

namespace convert {

void CheckInputFile(const std::string& path, TReaderLimits& limits) {
    std::variant<TOpenedFile, TOpenRefusal> opened = OpenRegularFile(path);
    if (const TOpenRefusal* refusal = std::get_if<TOpenRefusal>(&opened))
        throw EConvertError(path, refusal->Folder ? "is a folder, not a model file" : refusal->Reason);
    const TOpenedFile& file = std::get<TOpenedFile>(opened);
    if (file.Size == 0) throw EConvertError(path, "is empty");
    limits.Count(file);
}

namespace {

TOpenedFile OpenCounted(const std::string& path, TReaderLimits& limits) {
    std::variant<TOpenedFile, TOpenRefusal> opened = OpenRegularFile(path);
    if (const TOpenRefusal* refusal = std::get_if<TOpenRefusal>(&opened)) throw EConvertError(path, refusal->Reason);
    TOpenedFile& file = std::get<TOpenedFile>(opened);
    limits.Count(file);
    return std::move(file);
}

std::string ReadWhole(const std::string& path, const TOpenedFile& file) {
    // At most the size it had when opened, should it grow meanwhile.
    std::string bytes(static_cast<std::size_t>(file.Size), '\0');
    const std::optional<std::size_t> read = ReadUpTo(file.File.Get(), bytes.data(), bytes.size());
    if (!read) throw EConvertError(path, LastSystemError());
    bytes.resize(*read);  // shorter, should it have shrunk
    return bytes;
}

}  // namespace

std::string ReadRegularFile(const std::string& path, TReaderLimits& limits) {
    return ReadWhole(path, OpenCounted(path, limits));
}

std::optional<TImport> ReadOwnFormat(const std::string& path, TReaderLimits& limits, const TProgress& progress) {
    const TOwnReader own = OwnReaderFor(path);
    // A binary STL is welded as its facets are read.
    const TOwnReader reader = own == ReadStl ? ReadStlWelded : own;
    if (!reader) return std::nullopt;
    if (progress) progress("reading", -1);
    const TOpenedFile file = OpenCounted(path, limits);
    // Mapped, the file's bytes cost no copy into fresh memory.
    const TMappedFile mapped(file);
    const std::string read = mapped ? std::string() : ReadWhole(path, file);
    const std::string_view bytes = mapped ? mapped.Bytes() : read;
    TOwnReading reading;
    try {
        reading = reader(bytes, AvailableProcessors());
    } catch (const ETooLargeModel& error) {
        throw EConvertError(path, error.what());
    }
    // A welded mesh may have lost every triangle as degenerate: the
    // converter says so, where an empty reading goes to assimp.
    if (!reading.Mesh || (reading.Mesh->Triangles.empty() && !reading.Weld)) return std::nullopt;
    // What assimp would be refused, beside the model as it looks for it,
    // refuses the model here too: the same file gives the same answer
    // whichever reader takes it. A missing one is no fault to either.
    const std::string folder = path.substr(0, NameStart(path));
    for (const std::string& name : reading.NamedFiles) {
        const std::string named = folder + name;
        const std::variant<TOpenedFile, TOpenRefusal> opened = OpenRegularFile(named);
        if (const TOpenRefusal* refusal = std::get_if<TOpenRefusal>(&opened); refusal && refusal->Refused)
            throw EConvertError(path, RefusedNamedFile(named, *refusal));
    }
    return TImport{std::move(*reading.Mesh), std::nullopt, reading.Weld};
}

TImport ReadModel(const std::string& path, TReaderLimits& limits, const TProgress& progress) {
    CheckInputFile(path, limits);
    // Our own readers first, for the formats they read; assimp for the rest.
    if (std::optional<TImport> own = ReadOwnFormat(path, limits, progress)) return std::move(*own);
    return ReadWithAssimp(path, limits, progress);
}

}  // namespace convert
