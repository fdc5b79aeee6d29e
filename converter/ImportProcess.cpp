// Reading in a process of its own. assimp is built with its assertions,
// which end the process on some broken files; some files make it take
// gigabytes, and some cut-short ones make it loop for ever; a FIFO or a
// device named by a model could make it wait for ever. The reader is a
// fresh start of this same program, never a copy of this process, whose
// threads (Qt's among them) may hold locks a copy would wait on. It runs
// within a memory and a processor-time budget, and this process stops it
// at a wall-clock deadline: whatever becomes of it, this process reports
// one line and goes on to clean up.
#include <chrono>
#include <cmath>
#include <cstring>
#include <new>

#include "ReadModel.h"
#include "ReaderChannel.h"
#include "ReaderSystem.h"
#include "Texture.h"
#include "Weld.h"
#include "Workers.h"

namespace convert {

namespace {

using Clock = std::chrono::steady_clock;

// A deadline the clock can hold: some thirty years.
constexpr std::uint64_t kLongest = 1'000'000'000;

std::string Mebibytes(std::uint64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

// ---------------------------------------------------------------------------
// The reader's side

// The model: counts of vertices and triangles, then the declared frame
// (whether there is one, the up axis and sign, the front axis and sign),
// then the weld (whether it was done, the vertices before it and the
// triangles it dropped), then the positions and the corners.
void SendModel(TNativeFile fd, const TImport& model) {
    std::string fields;
    PutField<std::uint64_t>(fields, model.Mesh.Positions.size());
    PutField<std::uint64_t>(fields, model.Mesh.Triangles.size());
    const std::optional<TFrame>& frame = model.DeclaredFrame;
    for (const std::int32_t value : {frame ? 1 : 0, frame ? frame->Up.Index : 0, frame ? frame->Up.Sign : 0,
                                     frame ? frame->Front.Index : 0, frame ? frame->Front.Sign : 0})
        PutField(fields, value);
    const std::optional<TWeldReport>& weld = model.Weld;
    for (const std::uint64_t value : {std::uint64_t{weld ? 1u : 0u}, std::uint64_t{weld ? weld->VerticesBefore : 0},
                                      std::uint64_t{weld ? weld->DegenerateDropped : 0}})
        PutField(fields, value);
    const auto bytes = [](const auto& items) {
        return std::string_view(reinterpret_cast<const char*>(items.data()), items.size() * sizeof items[0]);
    };
    SendMessage(fd, kModel, fields, bytes(model.Mesh.Positions), bytes(model.Mesh.Triangles));
}

// The model welded, where its coordinates are all finite: equal NaN
// corners would be joined and their triangles dropped, and the converter
// refuses such a model as it comes.
TImport Welded(TImport model) {
    if (!model.Weld && AllFinite(model.Mesh)) model.Weld = WeldByPosition(model.Mesh);
    return model;
}

void SendTexture(TNativeFile fd, const TTexturePixels& texture) {
    std::string fields;
    PutField(fields, texture.Width);
    PutField(fields, texture.Height);
    SendMessage(fd, kTexture, fields, texture.Rows, {});
}

// Reads the request on standard input; nothing when it is malformed or
// the caller has gone.
std::optional<TReaderRequest> ReceiveRequest() {
    const auto read = [](void* data, std::size_t size) { return ReadUpTo(StandardInput(), data, size) == size; };
    char kind = 0;
    std::uint64_t length = 0;
    if (!read(&kind, 1) || !read(&length, sizeof length) || length > kMaxRequest) return std::nullopt;
    std::string bytes(length, '\0');
    if (!read(bytes.data(), length)) return std::nullopt;
    return DecodeRequest(kind, bytes);
}

int Serve(const TReaderRequest& request) {
    const TNativeFile replies = StandardOutput();
    TReaderLimits limits(request.Budget, replies);
    try {
        if (request.Kind == kReadTexture) {
            SendTexture(replies, ReadTexture(request.Path, limits));
        } else {
            SendModel(replies, Welded(ReadModel(request.Path, limits, [replies](std::string_view, double fraction) {
                std::string message;
                PutField(message, static_cast<float>(fraction));
                SendMessage(replies, kProgress, message);
            })));
        }
    } catch (const EConvertError& error) {
        SendMessage(replies, kError, std::string_view(error.what()).substr(0, kMaxErrorLength));
    } catch (const std::bad_alloc&) {
        const char* const whose =
            limits.HeldBelowBudget() ? "the inherited address-space limit allows" : "allowed for a file this size";
        SendMessage(replies, kError,
                    "reading it needs more than the " + Mebibytes(limits.Memory()) + " of memory " + whose);
    } catch (const std::exception& error) {
        SendMessage(replies, kError, std::string_view(error.what()).substr(0, kMaxErrorLength));
    }
    return 0;
}

// ---------------------------------------------------------------------------
// The converter's side

// The reader process and the protocol's caller side: what comes back,
// the budget followed and the deadline moved with it, and why a reader
// sent no result.
class TReaderProcess {
public:
    explicit TReaderProcess(const TReaderRequest& request)
        : path_(request.Path), budget_(request.Budget),
          child_(request.Path, MemoryBudget(budget_, 0, PhysicalMemory()), TimeBudget(budget_, 0)) {
        start_ = Clock::now();
        child_.SetDeadline(start_ + std::chrono::seconds(DeadlineSeconds(budget_, 0)));
        const std::string fields = EncodeRequest(request);
        // A reader that did not take its request says why in its ending.
        if (!child_.SendRequest(MessageHead(request.Kind, fields.size()) + fields))
            throw EConvertError(path_, Ending());
    }

    // Passes progress on and follows the budget until the reader sends its
    // result: that message's length, its bytes to be read with Read.
    // Throws the reader's error, or why it sent none.
    std::uint64_t AwaitResult(char type, const TProgress& progress) {
        for (;;) {
            char kind = 0;
            std::uint64_t length = 0;
            Expect(child_.Read(&kind, 1) && child_.Read(&length, sizeof length));
            if (kind == type) return length;
            if (kind == kError) {
                Expect(length <= kMaxErrorLength);
                std::string reason(length, '\0');
                Expect(child_.Read(reason.data(), length));
                throw EConvertError(path_, reason);
            }
            std::uint64_t fields[3] = {};
            const bool known = (kind == kProgress && length == sizeof(float)) ||
                               (kind == kBudget && length == sizeof fields);
            Expect(known && child_.Read(fields, length));
            if (kind == kProgress) {
                float fraction = 0;
                std::memcpy(&fraction, fields, sizeof fraction);
                if (progress && fraction >= 0 && fraction <= 1) progress("reading", fraction);
            } else {
                counted_ = fields[0];
                seconds_ = fields[2];
                child_.SetDeadline(start_ +
                                   std::chrono::seconds(std::min(DeadlineSeconds(budget_, counted_), kLongest)));
                // The budget this side allows for the bytes counted, not
                // what the reader asks for.
                child_.Raise(MemoryBudget(budget_, counted_, PhysicalMemory()), TimeBudget(budget_, counted_));
            }
        }
    }

    // Fills data from the result, or throws why it cannot.
    void ReadResult(void* data, std::size_t size) { Expect(child_.Read(data, size)); }

    // Throws that the reader sent something it should not have.
    [[noreturn]] void Malformed() { throw EConvertError(path_, Ending()); }

private:
    void Expect(bool ok) {
        if (!ok) throw EConvertError(path_, Ending());
    }

    // Why the reader sent no result. It is ended first: one that closed
    // its end may still run, and one that has ended keeps its status.
    std::string Ending() {
        const TReaderEnding ending = child_.Stop();
        if (child_.Late())
            return "reading it took longer than the " + std::to_string(DeadlineSeconds(budget_, counted_)) +
                   " seconds allowed for a file this size";
        if (!child_.Ended()) return "the reader sent a malformed result";
        if (ending.OutOfProcessorTime)
            return "reading it takes longer than the " + std::to_string(seconds_) +
                   " seconds of processor time allowed for a file this size";
        if (!ending.Crash.empty()) return "the reader stopped on this file (" + ending.Crash + ")";
        return "the reader ended without a result";
    }

    std::string path_;
    TReaderBudget budget_;
    TReaderChild child_;
    Clock::time_point start_;
    std::uint64_t counted_ = 0, seconds_ = 0;
};

TReaderRequest Request(char kind, const std::string& path, const TReaderBudget& budget) {
    return {kind, ThisProcess(), budget, path};
}

}  // namespace

std::optional<int> ServeAsReader(int argc, char** argv) {
    if (argc != 2 || argv[1] != kReaderArgument) return std::nullopt;
    EnterReaderMode();
    const std::optional<TReaderRequest> request = ReceiveRequest();
    if (!request || ParentProcess() != request->Caller) return 1;
    return Serve(*request);
}

TImport ImportModel(const std::string& path, const TProgress& progress, const TReaderBudget& budget) {
    TReaderProcess reader(Request(kReadModel, path, budget));
    const std::uint64_t length = reader.AwaitResult(kModel, progress);
    // The reader parsed a hostile file: its counts and corners are checked
    // like any input before they size an allocation or index an array.
    std::uint64_t counts[2] = {};
    std::int32_t frame[5] = {};
    std::uint64_t weld[3] = {};
    if (length < sizeof counts + sizeof frame + sizeof weld) reader.Malformed();
    reader.ReadResult(counts, sizeof counts);
    reader.ReadResult(frame, sizeof frame);
    reader.ReadResult(weld, sizeof weld);
    const auto [vertices, triangles] = counts;
    if (vertices > kMaxImportedVertices || triangles > kMaxImportedTriangles ||
        length != sizeof counts + sizeof frame + sizeof weld + vertices * sizeof(TPosition) +
                      triangles * sizeof(TTriangle))
        reader.Malformed();
    TImport model;
    model.Mesh.Positions.resize(vertices);
    model.Mesh.Triangles.resize(triangles);
    ClearSideBySide(model.Mesh.Positions.data(), vertices * sizeof(TPosition), AvailableProcessors());
    ClearSideBySide(model.Mesh.Triangles.data(), triangles * sizeof(TTriangle), AvailableProcessors());
    reader.ReadResult(model.Mesh.Positions.data(), vertices * sizeof(TPosition));
    reader.ReadResult(model.Mesh.Triangles.data(), triangles * sizeof(TTriangle));
    for (const TTriangle& triangle : model.Mesh.Triangles)
        for (const std::uint32_t corner : triangle)
            if (corner >= vertices) reader.Malformed();
    if (frame[0]) {
        const auto valid = [](std::int32_t index, std::int32_t sign) {
            return index >= 0 && index <= 2 && (sign == 1 || sign == -1);
        };
        if (!valid(frame[1], frame[2]) || !valid(frame[3], frame[4]) || frame[1] == frame[3]) reader.Malformed();
        model.DeclaredFrame = TFrame{{frame[1], frame[2]}, {frame[3], frame[4]}};
    }
    if (weld[0]) {
        if (weld[0] != 1 || weld[1] < vertices || weld[1] > kMaxImportedVertices || weld[2] > kMaxImportedTriangles)
            reader.Malformed();
        model.Weld = TWeldReport{weld[1], vertices, weld[2]};
    }
    return model;
}

TTexturePixels RequestTexture(const std::string& path) {
    TReaderProcess reader(Request(kReadTexture, path, {}));
    const std::uint64_t length = reader.AwaitResult(kTexture, nullptr);
    TTexturePixels texture;
    if (length < 2 * sizeof(std::uint32_t)) reader.Malformed();
    reader.ReadResult(&texture.Width, sizeof texture.Width);
    reader.ReadResult(&texture.Height, sizeof texture.Height);
    // Sides the texture could have, and the bytes they take.
    const auto side = [](std::uint32_t value) {
        return value < (1u << 16) && TextureSize(static_cast<int>(value), 4)[0] == static_cast<int>(value);
    };
    if (!side(texture.Width) || !side(texture.Height) ||
        length != 2 * sizeof(std::uint32_t) + std::uint64_t{texture.Width} * texture.Height * 3)
        reader.Malformed();
    texture.Rows.resize(std::size_t{texture.Width} * texture.Height * 3);
    reader.ReadResult(texture.Rows.data(), texture.Rows.size());
    return texture;
}

}  // namespace convert
