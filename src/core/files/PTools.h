#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace zarvel::core {

// The path with the platform separator '/' appended when it does not end in one;
// an empty path gives the separator alone.
std::string WithBackslash(const std::string& path);

// Everything up to and including the last '/'; empty when the path holds none.
std::string folderPart(const std::string& path);
// Everything after the last '/'; the whole path when it holds none.
std::string namePart(const std::string& path);

// Order of item rows: runs of digits compare by their value, other characters without
// regard to (ASCII) case, and plain byte order decides what is equal otherwise, so
// "walk_2" comes before "walk_10" and the order is total.
bool naturalLess(const std::string& a, const std::string& b);

// Whether a file name matches a mask of '*' (any run of characters) and '?' (one
// character), comparing ASCII letters without regard to case.
bool matchesMask(const std::string& name, const std::string& mask);

// Empties `list`, then fills it with folder + name for every regular file directly in
// `folder` (hidden ones included; a symbolic link to a regular file counts as a file)
// whose name matches `mask`, in natural order of the names. An empty folder text, or a
// folder that cannot be listed, leaves the list empty without any report.
void FindFiles(const std::string& folder, const std::string& mask, std::vector<std::string>& list);

// The names (without the folder) of the bitmaps (*.bmp) FindFiles finds in `folder`, in
// natural order; the folder's separator at the end may be left out.
std::vector<std::string> bitmapNamesIn(const std::string& folder);

// Why FindFiles would find nothing in a folder that is not there or cannot be listed:
// the errno of opening it for listing, 0 when it can be listed.
int folderOpenError(const std::string& folder);

// The full path of the running executable; empty when the system does not tell it.
std::string programPath();

// Today's date in the user's short numeric form (the C library's %x for the LC_TIME
// locale of the environment).
std::string shortDate();

// The session log could not be written; carries the errno of the failing call.
class LogWriteError : public std::runtime_error {
public:
    LogWriteError(const std::string& path, int errnum);
    int error() const { return m_errno; }

private:
    int m_errno;
};

// The session log: constructing it writes "Session Startet: <date>" CR LF into
// programFile + ".log", replacing whatever the file held. Fails with LogWriteError.
class Tdebug {
public:
    explicit Tdebug(const std::string& programFile);
    ~Tdebug() {} // there is no console to detach from on this platform
    Tdebug(const Tdebug&) = delete;
    Tdebug& operator=(const Tdebug&) = delete;

private:
    [[maybe_unused]] bool m_flag = false;
};

// The one session log of the process, created by startSessionLog and never freed.
extern Tdebug* DebugLog;

// Writes the session log beside the running executable. Fails with LogWriteError.
void startSessionLog();

} // namespace zarvel::core
