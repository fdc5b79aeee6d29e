/*
 * Writes the messages between the caller and its reader and works out the reader's budgets. A
 * message goes out as a head with its type and total length, then its bytes. A request's fields
 * are put and taken in one fixed order, so EncodeRequest and DecodeRequest must change together.
 * The budget sums stop at the largest 64-bit value instead of wrapping.
 */
#include "ReaderChannel.h"

#include "Descriptor.h"

#include <algorithm>
#include <cstdlib>

namespace convert {

namespace {

// A reply that cannot be sent means the caller is gone: nobody is left
// to tell.
void Send(TNativeFile fd, std::string_view bytes) {
    if (!WriteAll(fd, bytes)) std::_Exit(1);
}

std::uint64_t SaturatingMultiplyAdd(std::uint64_t base, std::uint64_t count, std::uint64_t each) {
    // Divides rather than multiplies, since the product itself could wrap; a zero factor is kept
    // out of the division.
    if (each != 0 && count > (UINT64_MAX - base) / each) return UINT64_MAX;
    return base + count * each;
}

}  // namespace

std::uint64_t CountedBytes(std::uint64_t size, std::uint64_t allocatedBytes) { return std::min(size, allocatedBytes); }

std::uint64_t MemoryBudget(const TReaderBudget& budget, std::uint64_t bytes, std::uint64_t physical) {
    const std::uint64_t wanted = SaturatingMultiplyAdd(budget.BaseMemory, bytes, budget.MemoryPerByte);
    return physical > 0 ? std::min(wanted, physical) : wanted;
}

std::uint64_t TimeBudget(const TReaderBudget& budget, std::uint64_t bytes) {
    // Whole mebibytes only: with the default budget, 2.5 MiB count as 2 and give 12 seconds.
    return SaturatingMultiplyAdd(budget.BaseSeconds, bytes >> 20, budget.SecondsPerMebibyte);
}

std::uint64_t DeadlineSeconds(const TReaderBudget& budget, std::uint64_t bytes) {
    const std::uint64_t seconds = TimeBudget(budget, bytes);
    // One more would wrap the largest value to a deadline of 0.
    return seconds == UINT64_MAX ? seconds : seconds + 1;
}

std::string MessageHead(char type, std::uint64_t length) {
    std::string head(1, type);
    PutField(head, length);
    return head;
}

void SendMessage(TNativeFile fd, char type, std::string_view message) { SendMessage(fd, type, message, {}, {}); }

void SendMessage(TNativeFile fd, char type, std::string_view fields, std::string_view bulk1, std::string_view bulk2) {
    Send(fd, MessageHead(type, fields.size() + bulk1.size() + bulk2.size()));
    Send(fd, fields);
    Send(fd, bulk1);
    Send(fd, bulk2);
}

// Kind is not written here, since DecodeRequest takes it as an argument of its own.
std::string EncodeRequest(const TReaderRequest& request) {
    std::string bytes;
    PutField(bytes, request.Caller);
    PutField(bytes, request.Budget.BaseMemory);
    PutField(bytes, request.Budget.MemoryPerByte);
    PutField(bytes, request.Budget.BaseSeconds);
    PutField(bytes, request.Budget.SecondsPerMebibyte);
    return bytes + request.Path;
}

std::optional<TReaderRequest> DecodeRequest(char kind, std::string_view bytes) {
    if (kind != kReadModel && kind != kReadTexture) return std::nullopt;
    TReaderRequest request;
    request.Kind = kind;
    const auto caller = TakeField<std::uint64_t>(bytes);
    const auto baseMemory = TakeField<std::uint64_t>(bytes);
    const auto memoryPerByte = TakeField<std::uint64_t>(bytes);
    const auto baseSeconds = TakeField<std::uint64_t>(bytes);
    const auto secondsPerMebibyte = TakeField<std::uint64_t>(bytes);
    // A path holds no NUL: the system would read a shorter one.
    if (!secondsPerMebibyte || bytes.empty() || bytes.find('\0') != std::string_view::npos) return std::nullopt;
    // The last field's presence vouches for the others: all are 8 bytes and a failed TakeField
    // removes nothing, so once one is missing the later ones are too.
    request.Caller = *caller;
    request.Budget = {*baseMemory, *memoryPerByte, *baseSeconds, *secondsPerMebibyte};
    request.Path = bytes;
    return request;
}

}  // namespace convert
