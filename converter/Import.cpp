// Reading a model through assimp and flattening its node tree into one mesh.
#include <algorithm>
#include <assimp/Importer.hpp>
#include <assimp/ProgressHandler.hpp>
#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "OwnReaders.h"
#include "ReadModel.h"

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

std::uint64_t CheckInputFile(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) throw EConvertError(path, std::strerror(errno));
    if (S_ISDIR(info.st_mode)) throw EConvertError(path, "is a folder, not a model file");
    // A device or pipe could be read without end.
    if (!S_ISREG(info.st_mode)) throw EConvertError(path, "is not a regular file");
    if (::access(path.c_str(), R_OK) != 0) throw EConvertError(path, std::strerror(errno));
    if (info.st_size == 0) throw EConvertError(path, "is empty");
    return static_cast<std::uint64_t>(info.st_size);
}

TImport ReadModel(const std::string& path, const TProgress& progress) {
    // Our own readers first, for the formats they read; assimp for the rest.
    if (std::optional<TImport> own = ReadOwnFormat(path, progress)) return std::move(*own);
    return ReadWithAssimp(path, progress);
}

TImport ReadWithAssimp(const std::string& path, const TProgress& progress) {
    Assimp::Importer importer;
    // Without this, a scene of bones alone comes with made-up meshes.
    importer.SetPropertyBool(AI_CONFIG_IMPORT_NO_SKELETON_MESHES, true);
    // The importer owns and deletes its handler.
    importer.SetProgressHandler(new TImportProgress(progress));
    // No validation step: it rejects whole files for faults in parts never
    // read here (lights, materials); what is read is checked.
    const aiScene* scene = importer.ReadFile(path, aiProcess_Triangulate);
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
