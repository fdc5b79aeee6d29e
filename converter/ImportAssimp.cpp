// Reading a model through assimp and flattening its node tree into one mesh.
#include <algorithm>
#include <assimp/DefaultLogger.hpp>
#include <assimp/IOStream.hpp>
#include <assimp/IOSystem.hpp>
#include <assimp/Importer.hpp>
#include <assimp/Logger.hpp>
#include <assimp/ProgressHandler.hpp>
#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "ReadModel.h"
#include "ReaderFiles.h"

namespace convert {

namespace {

// Forwards assimp's progress, which it gives as a share from 0 to 1.
class TImportProgress final : public Assimp::ProgressHandler {
public:
    explicit TImportProgress(const TProgress& progress) : progress_(progress) {}
    bool Update(float fraction) override {
        if (progress_) progress_("reading", fraction);
        return true;
    }

private:
    const TProgress& progress_;
};

// One file assimp reads, through the C library's buffering as assimp's own
// streams do.
class TFileStream final : public Assimp::IOStream {
public:
    TFileStream(std::FILE* file, std::uint64_t size) : file_(file), size_(size) {}
    ~TFileStream() override { std::fclose(file_); }
    std::size_t Read(void* buffer, std::size_t size, std::size_t count) override {
        return size == 0 || count == 0 ? 0 : std::fread(buffer, size, count, file_);
    }
    std::size_t Write(const void*, std::size_t, std::size_t) override { return 0; }
    aiReturn Seek(std::size_t offset, aiOrigin origin) override {
        const int whence = origin == aiOrigin_SET ? SEEK_SET : origin == aiOrigin_CUR ? SEEK_CUR : SEEK_END;
        // Backward moves come as offsets wrapped around.
        return SeekStream(file_, static_cast<std::int64_t>(offset), whence) ? aiReturn_SUCCESS : aiReturn_FAILURE;
    }
    std::size_t Tell() const override { return static_cast<std::size_t>(StreamPosition(file_)); }
    std::size_t FileSize() const override { return static_cast<std::size_t>(size_); }
    void Flush() override {}

private:
    std::FILE* file_;
    std::uint64_t size_;
};

// Every file assimp opens, the model and whatever it names (an OBJ's
// materials, a glTF's buffers and images), goes through the one gate that
// opens regular files only and counts them in the budgets. assimp passes
// over a file it cannot open or gives a reason of its own, so the first
// refusal is kept to end the reading with.
class TGatedFiles final : public Assimp::IOSystem {
public:
    explicit TGatedFiles(TReaderLimits& limits) : limits_(limits) {}

    // Whether the name leads anywhere; Open decides whether it may be read.
    bool Exists(const char* path) const override { return NameExists(path); }
    char getOsSeparator() const override { return '/'; }
    Assimp::IOStream* Open(const char* path, const char* mode) override {
        if (std::strpbrk(mode, "wa+")) return nullptr;
        std::variant<TOpenedFile, TOpenRefusal> opened = OpenRegularFile(path);
        if (TOpenRefusal* refusal = std::get_if<TOpenRefusal>(&opened)) {
            if (refusal->Refused && refused_.empty()) refused_ = RefusedNamedFile(path, *refusal);
            return nullptr;
        }
        TOpenedFile& file = std::get<TOpenedFile>(opened);
        limits_.Count(file);
        std::FILE* stream = OpenStream(file);
        return stream ? new TFileStream(stream, file.Size) : nullptr;
    }
    void Close(Assimp::IOStream* stream) override { delete stream; }

    // Why a file was refused; empty when none was.
    const std::string& Refused() const { return refused_; }

private:
    TReaderLimits& limits_;
    std::string refused_;
};

// Some readers mend a face that names a vertex the file does not have by
// pointing it at another one, and say so only in their log: the face
// becomes a made-up triangle. What they log then, for assimp 5.2.
constexpr std::string_view kMendedIndexMessages[] = {
    "OFF: Vertex index is out of range",
    "MDC vertex index is out of range",
    "UNREAL: vertex index out of range",
    "LWO2: Failure evaluating face record, index is out of range",
    "LWOB: face index is out of range",
};

// Listens to assimp's log during one reading for the first of those
// messages. assimp's logger is global, so this one is in place only while
// it lives.
class TMendedIndexWatch {
public:
    TMendedIndexWatch() { Assimp::DefaultLogger::set(new TListener(message_)); }
    ~TMendedIndexWatch() { Assimp::DefaultLogger::set(nullptr); }  // deletes the listener
    TMendedIndexWatch(const TMendedIndexWatch&) = delete;
    TMendedIndexWatch& operator=(const TMendedIndexWatch&) = delete;

    // Empty while no face was mended.
    const std::string& Message() const { return message_; }

private:
    class TListener final : public Assimp::Logger {
    public:
        explicit TListener(std::string& message) : message_(message) {}
        bool attachStream(Assimp::LogStream*, unsigned) override { return false; }
        bool detachStream(Assimp::LogStream*, unsigned) override { return false; }

    private:
        void OnDebug(const char*) override {}
        void OnVerboseDebug(const char*) override {}
        void OnInfo(const char*) override {}
        void OnWarn(const char* message) override { Note(message); }
        void OnError(const char* message) override { Note(message); }
        void Note(std::string_view message) {
            if (!message_.empty()) return;
            for (const std::string_view mended : kMendedIndexMessages)
                if (message.starts_with(mended)) message_ = mended;
        }
        std::string& message_;
    };

    std::string message_;
};

std::string WithoutTrailingSpace(std::string text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    return text;
}

// An affine transform in double precision, rows of a 3 x 4 matrix.
struct TAffine {
    double m[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};

    static TAffine From(const aiMatrix4x4& a) {
        return {{{a.a1, a.a2, a.a3, a.a4}, {a.b1, a.b2, a.b3, a.b4}, {a.c1, a.c2, a.c3, a.c4}}};
    }
    TAffine operator*(const TAffine& o) const {
        TAffine r;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 4; ++j)
                r.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j] + (j == 3 ? m[i][3] : 0);
        return r;
    }
    double Determinant() const {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    }
    bool IsIdentity() const {
        const TAffine identity;
        return std::equal(&m[0][0], &m[0][0] + 12, &identity.m[0][0]);
    }
    TPosition Apply(const aiVector3D& v) const {
        TPosition p;
        for (int i = 0; i < 3; ++i) p[i] = static_cast<float>(m[i][0] * v.x + m[i][1] * v.y + m[i][2] * v.z + m[i][3]);
        return p;
    }
};

// Triangles a mesh holds: after triangulation, faces of three corners.
std::size_t TriangleCount(const aiMesh& mesh) {
    if (!mesh.mFaces || !mesh.mVertices) return 0;
    return static_cast<std::size_t>(std::count_if(mesh.mFaces, mesh.mFaces + mesh.mNumFaces, [](const aiFace& face) {
        return face.mNumIndices == 3 && face.mIndices != nullptr;
    }));
}

// Placing the instances here instead of through assimp's
// PreTransformVertices: that step copies every instance before anything
// can count them, so kMaxImportedVertices could not bound its memory, and
// it keeps the corner order of a mirrored node, whose triangles would then
// face inward.
class TFlattener {
public:
    TFlattener(const aiScene& scene, const std::string& path, TTriangleMesh& out)
        : scene_(scene), path_(path), out_(out) {}

    // Walks the node tree with a stack of its own: a deep tree must not
    // exhaust the call stack, and a node listed under several parents is
    // visited once per listing, up to kMaxNodeVisits.
    void Run() {
        struct TPending {
            const aiNode* Node;
            TAffine Parent;
        };
        std::vector<TPending> pending{{scene_.mRootNode, TAffine{}}};
        std::size_t visits = 0;
        while (!pending.empty()) {
            const TPending at = pending.back();
            pending.pop_back();
            if (++visits > kMaxNodeVisits) throw EConvertError(path_, "the scene's node tree is too large");
            const TAffine transform = at.Parent * TAffine::From(at.Node->mTransformation);
            for (unsigned i = 0; i < at.Node->mNumMeshes && at.Node->mMeshes; ++i)
                AddMesh(at.Node->mMeshes[i], transform);
            for (unsigned i = 0; i < at.Node->mNumChildren && at.Node->mChildren; ++i)
                if (at.Node->mChildren[i]) pending.push_back({at.Node->mChildren[i], transform});
        }
    }

private:
    void AddMesh(unsigned index, const TAffine& transform) {
        if (index >= scene_.mNumMeshes || !scene_.mMeshes || !scene_.mMeshes[index])
            throw EConvertError(path_, "a node names a mesh the scene does not have");
        const aiMesh& mesh = *scene_.mMeshes[index];
        const std::size_t triangles = TriangleCount(mesh);
        if (triangles == 0) return;
        // Both counts are below 2^32 and the totals below 2^25, so the sums
        // cannot wrap and every corner fits its 32 bits.
        if (out_.Positions.size() + mesh.mNumVertices > kMaxImportedVertices ||
            out_.Triangles.size() + triangles > kMaxImportedTriangles)
            throw EConvertError(path_, "the model has more than " + std::to_string(kMaxImportedTriangles) +
                                           " triangles or vertices once its instances are placed");
        const auto base = static_cast<std::uint32_t>(out_.Positions.size());
        if (transform.IsIdentity()) {
            // The common case copies exactly what the file holds.
            for (unsigned v = 0; v < mesh.mNumVertices; ++v)
                out_.Positions.push_back({mesh.mVertices[v].x, mesh.mVertices[v].y, mesh.mVertices[v].z});
        } else {
            for (unsigned v = 0; v < mesh.mNumVertices; ++v)
                out_.Positions.push_back(transform.Apply(mesh.mVertices[v]));
        }
        // A mirroring transform turns counter-clockwise corners clockwise.
        const bool mirrored = transform.Determinant() < 0;
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
            const aiFace& face = mesh.mFaces[f];
            if (face.mNumIndices != 3 || !face.mIndices) continue;
            TTriangle triangle{};
            for (int k = 0; k < 3; ++k) {
                if (face.mIndices[k] >= mesh.mNumVertices)
                    throw EConvertError(path_, "a face names a vertex its mesh does not have");
                triangle[k] = base + face.mIndices[k];
            }
            if (mirrored) std::swap(triangle[1], triangle[2]);
            out_.Triangles.push_back(triangle);
        }
    }

    const aiScene& scene_;
    const std::string& path_;
    TTriangleMesh& out_;
};

std::optional<TAxis> MetadataAxis(const aiMetadata& metadata, const char* axisKey, const char* signKey) {
    std::int32_t index = -1, sign = 1;
    if (!metadata.Get(axisKey, index) || index < 0 || index > 2) return std::nullopt;
    metadata.Get(signKey, sign);
    return TAxis{index, sign < 0 ? -1 : 1};
}

// The axes FBX files declare; other importers turn their scenes to +Y up
// themselves (COLLADA, 3DS) or have no such field.
std::optional<TFrame> DeclaredFrame(const aiMetadata* metadata) {
    if (!metadata) return std::nullopt;
    const std::optional<TAxis> up = MetadataAxis(*metadata, "UpAxis", "UpAxisSign");
    if (!up) return std::nullopt;
    TFrame frame = FrameForUp(*up);
    const std::optional<TAxis> front = MetadataAxis(*metadata, "FrontAxis", "FrontAxisSign");
    if (front && front->Index != up->Index) frame.Front = *front;
    return frame;
}

}  // namespace

TImport ReadWithAssimp(const std::string& path, TReaderLimits& limits, const TProgress& progress) {
    Assimp::Importer importer;
    // The importer owns and deletes its file system too.
    auto* files = new TGatedFiles(limits);
    importer.SetIOHandler(files);
    // Without this, a scene of bones alone comes with made-up meshes.
    importer.SetPropertyBool(AI_CONFIG_IMPORT_NO_SKELETON_MESHES, true);
    // The importer owns and deletes its handler.
    importer.SetProgressHandler(new TImportProgress(progress));
    // No validation step: it rejects whole files for faults in parts never
    // read here (lights, materials); what is read is checked.
    const TMendedIndexWatch mended;
    const aiScene* scene = importer.ReadFile(path, aiProcess_Triangulate);
    if (!files->Refused().empty()) throw EConvertError(path, files->Refused());
    if (scene && !mended.Message().empty()) throw EConvertError(path, mended.Message());
    if (!scene) {
        const std::string error = WithoutTrailingSpace(importer.GetErrorString());
        // assimp catches the failed allocation and gives its name.
        if (error == "std::bad_alloc") throw std::bad_alloc();
        throw EConvertError(path, error);
    }
    if (!scene->mRootNode || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE))
        throw EConvertError(path, "the model holds no triangles");

    TImport result;
    result.DeclaredFrame = DeclaredFrame(scene->mMetaData);
    TFlattener(*scene, path, result.Mesh).Run();
    if (result.Mesh.Triangles.empty()) throw EConvertError(path, "the model holds no triangles");
    return result;
}

}  // namespace convert
