// What the converter's program and its stages need of the system beyond
// the reader: one backend a system.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "Utf8Path.h"

struct TDesktopUi;

namespace convert {

// Sets up the allocator for a program whose stages, in this process and
// in the reader's, each take arrays of megabytes and give them back.
void SetUpAllocator();

// The command line's arguments as UTF-8, whatever the system's code page.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// Readies standard output and error for the program's lines, in the
// bytes of every system.
void SetUpOutput();

// Whether stream is a terminal, which is shown progress.
bool IsTerminal(std::FILE* stream);

// Writes UTF-8 text to stream so that it shows right on a terminal too.
void WriteText(std::FILE* stream, std::string_view text);

// Whether the file can be opened for reading, as the viewer opens it by
// name; trying never waits, as a pipe's opening would.
bool CanOpen(const std::filesystem::path& path);

// The size and modification time (in nanoseconds) of a file. Throws
// EConvertError.
struct TFileStamp {
    std::uintmax_t Size = 0;
    std::int64_t Modified = 0;
};
TFileStamp FileStamp(const std::string& path);

// Whether the program was started from the desktop, as a double-click,
// a drop onto it or "Open with" starts it, rather than from a terminal;
// where the system tells so, the console it was given is put away.
bool StartedFromDesktop();

// The boxes for a run without a terminal, as from a desktop entry: only
// then, with a display to show them on, and where they can be had.
const TDesktopUi* DesktopUi();

// Runs the viewer in folder, without a shell, until it ends. An empty
// string when it ended normally, else how it failed, for the one error line.
std::string RunViewer(const std::filesystem::path& folder);

}  // namespace convert
