// Writing the output files: all or none.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace convert {

struct TOutputFile {
    std::string Name;  // within the output folder
    std::string Bytes;
};

// Creates the folder when missing, writes each file to a temporary file of
// its own in it and swaps them all into place, putting back what it
// replaced when one cannot be, so that a failed or interrupted run leaves
// the folder's files as they were: all are written or none. A link in
// place of a file is replaced itself. Throws EConvertError.
void WriteFilesAtomically(const std::filesystem::path& folder, const std::vector<TOutputFile>& files);

// Removes the temporary files of WriteFilesAtomically when the program is
// interrupted (SIGINT, SIGTERM, SIGHUP; on Windows the console's Ctrl+C,
// Ctrl+Break, closing, logging off or shutting down), then ends it as the
// interrupt would; while the files are swapped into place, once that has
// ended.
void RemoveTemporaryFilesOnInterrupt();

}  // namespace convert
