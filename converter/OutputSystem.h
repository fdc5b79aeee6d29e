// What writing the outputs all or none needs of the system: one backend a
// system. The order of the steps and their undoing are Output.cpp's.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "Utf8Path.h"

namespace convert {

// The temporary files that can exist at once, one an output.
inline constexpr std::size_t kMaxTemporaries = 8;

// Writes bytes to a new file beside target, named so that nobody can guess
// it, and puts them on disk; the interrupt handler removes it from then on.
// Its name. Throws EConvertError about target.
std::filesystem::path WriteTemporary(const std::filesystem::path& target, const std::string& bytes);

// Removes every temporary file written so far. Safe in an interrupt
// handler: it neither allocates nor takes locks.
void RemoveTemporaries();

// One output put in place, as it can be undone.
struct TReplaceStep {
    std::filesystem::path Temporary;
    std::filesystem::path Target;
    enum { Swapped, Created, MovedAside } How;
    std::filesystem::path Aside;  // the old file's name meanwhile, when moved aside
};

// Moves the file at temporary to target and records the step in done,
// which has room for it; when it fails once the step is recorded, undoing
// the steps in done puts target back. Throws EConvertError about target.
void PutInPlace(std::vector<TReplaceStep>& done, const std::filesystem::path& temporary,
                const std::filesystem::path& target);

// Puts back what the step replaced; false when it cannot.
bool PutBack(const TReplaceStep& step);

// Removes what a step kept of the old file, once every output is in place.
void Forget(const TReplaceStep& step);

// Makes the folder's new names last across a crash, where the system
// needs to be asked.
void SyncFolder(const std::filesystem::path& folder);

// Ends the program as the interrupt would have, at once or, in its
// handler, once that returns.
void EndAsInterrupted(int interrupt);
// Waits for another thread to end the program.
[[noreturn]] void WaitToBeEnded();

// What the backend's handler calls with the interrupt it took: removes the
// temporary files and ends the program, or, while the outputs are put in
// place, has that end once they are.
void Interrupted(int interrupt);

}  // namespace convert
