// What the converter and its reader process say to each other: plain
// messages over two pipes, each a type byte, a 64-bit length and that many
// bytes, fields in the machine's own order (both ends are one program). A
// message holds all it needs, so nothing depends on memory the reader
// shares with its caller, and any system that gives a child two pipes can
// run it.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "Descriptor.h"
#include "Reader.h"

namespace convert {

// The command-line argument that starts the reader mode.
inline constexpr std::string_view kReaderArgument = "--reader-process";

// Requests: the file to read (its path as the system's bytes, to the end
// of the message) after the caller's process number and the budgets.
inline constexpr char kReadModel = 'M';
inline constexpr char kReadTexture = 'T';
inline constexpr std::size_t kRequestFields = 5 * sizeof(std::uint64_t);
inline constexpr std::size_t kMaxRequest = kRequestFields + (std::size_t{1} << 20);

// Replies. Progress: a float from 0 to 1. Budget: the counted bytes of the
// files opened so far, and the memory and processor seconds now in force.
// Error: its text, about the requested file. Model: see the model reader.
// Texture: width, height (32 bits each) and the bitmap's rows of bytes.
inline constexpr char kProgress = 'P';
inline constexpr char kBudget = 'B';
inline constexpr char kError = 'E';
inline constexpr char kModel = kReadModel;
inline constexpr char kTexture = kReadTexture;
inline constexpr std::size_t kMaxErrorLength = 4096;
// The buffer the replies' pipe asks of the system: a model is tens of
// megabytes, which a small buffer passes in many turns of the two processes.
inline constexpr unsigned kReplyPipeBytes = 1u << 20;

// Appends one fixed-size field.
template <typename T>
void PutField(std::string& message, T value) {
    message.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Takes one fixed-size field from the front of bytes; nothing when it is
// too short.
template <typename T>
std::optional<T> TakeField(std::string_view& bytes) {
    if (bytes.size() < sizeof(T)) return std::nullopt;
    T value;
    std::memcpy(&value, bytes.data(), sizeof value);
    bytes.remove_prefix(sizeof value);
    return value;
}

// A message's type and length, as they go before its bytes.
std::string MessageHead(char type, std::uint64_t length);

// The reader's side: writes a whole message, or ends the reader when its
// caller has gone, since nobody is left to tell. The second form sends the
// fields, then the bulk of the message from elsewhere, without a copy.
void SendMessage(TNativeFile fd, char type, std::string_view message);
void SendMessage(TNativeFile fd, char type, std::string_view fields, std::string_view bulk1, std::string_view bulk2);

struct TReaderRequest {
    char Kind = kReadModel;
    std::uint64_t Caller = 0;  // process number
    TReaderBudget Budget;
    std::string Path;
};

// The request's bytes after its head, and back; nothing for malformed
// bytes.
std::string EncodeRequest(const TReaderRequest& request);
std::optional<TReaderRequest> DecodeRequest(char kind, std::string_view bytes);

}  // namespace convert
