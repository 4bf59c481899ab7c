/*
 * Splits and joins paths at '/', orders and filters file names, lists folders, and writes a
 * one-line log at session start. FindFiles ties the name helpers together: matchesMask picks the
 * entries, naturalLess sorts them, and bitmapNamesIn strips the folder off again. The log runs
 * from startSessionLog through programPath to the Tdebug constructor, which puts shortDate into
 * its line. A failed listing just gives an empty list, while a failed log write throws
 * LogWriteError.
 */
#include "core/files/PTools.h"

#include "core/files/Failure.h"
#include "core/files/FileBytes.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarvel::core {

namespace {

constexpr char kSeparator = '/';

unsigned char lowerAscii(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Compares the digit runs a[ai..aEnd) and b[bi..bEnd) by value: leading zeros do not
// count, then the longer run is the larger number, then the digits decide.
int compareNumbers(const std::string& a, std::size_t ai, std::size_t aEnd,
                   const std::string& b, std::size_t bi, std::size_t bEnd)
{
    while (ai < aEnd && a[ai] == '0')
        ++ai;
    while (bi < bEnd && b[bi] == '0')
        ++bi;
    // With leading zeros gone the lengths decide first: 007 against 10 leaves one digit against
    // two, so 7 is smaller. No number is ever built, so a long run cannot overflow.
    const std::size_t aLen = aEnd - ai;
    const std::size_t bLen = bEnd - bi;
    if (aLen != bLen)
        return aLen < bLen ? -1 : 1;
    for (; ai < aEnd; ++ai, ++bi) {
        if (a[ai] != b[bi])
            return a[ai] < b[bi] ? -1 : 1;
    }
    return 0;
}

} // namespace

std::string WithBackslash(const std::string& path)
{
    if (path.empty() || path.back() != kSeparator)
        return path + kSeparator;
    return path;
}

// Keeps the slash, so folderPart plus namePart gives the path back: a/b.bmp splits into a/ and
// b.bmp.
std::string folderPart(const std::string& path)
{
    const std::size_t slash = path.rfind(kSeparator);
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string namePart(const std::string& path)
{
    const std::size_t slash = path.rfind(kSeparator);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Walks the names with separate positions, because equal numbers can differ in length: for a02b
// and a2c the runs tie, i moves to 3 and j to 2, and b against c decides.
bool naturalLess(const std::string& a, const std::string& b)
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[j]);
        if (isDigit(ca) && isDigit(cb)) {
            std::size_t iEnd = i;
            std::size_t jEnd = j;
            while (iEnd < a.size() && isDigit(static_cast<unsigned char>(a[iEnd])))
                ++iEnd;
            while (jEnd < b.size() && isDigit(static_cast<unsigned char>(b[jEnd])))
                ++jEnd;
            const int order = compareNumbers(a, i, iEnd, b, j, jEnd);
            if (order != 0)
                return order < 0;
            i = iEnd;
            j = jEnd;
            continue;
        }
        // A digit run against another character compares as its first digit: every
        // digit lies on the same side of any non-digit, so the order stays consistent.
        const unsigned char la = lowerAscii(ca);
        const unsigned char lb = lowerAscii(cb);
        if (la != lb)
            return la < lb;
        ++i;
        ++j;
    }
    // At least one name has run out. If only one has, it is the beginning of the other and comes
    // first, as walk before walk_2.
    const bool aDone = i >= a.size();
    const bool bDone = j >= b.size();
    if (aDone != bDone)
        return aDone;
    return a < b; // equal but for case or leading zeros: byte order decides
}

// On a mismatch the last '*' takes one more character and matching resumes behind it. For
// a.bmp.bmp with *.bmp, the first .bmp uses up the mask at n = 5, so the star grows until it
// covers a.bmp and the second .bmp ends both. Earlier stars need no retry, since the last one can
// absorb whatever they would.
bool matchesMask(const std::string& name, const std::string& mask)
{
    std::size_t n = 0;
    std::size_t m = 0;
    std::size_t starMask = std::string::npos; // position after the last '*' seen
    std::size_t starName = 0;                 // name position that '*' has reached
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == '*') {
            starMask = ++m;
            starName = n;
        } else if (m < mask.size()
                   && (mask[m] == '?'
                       || lowerAscii(static_cast<unsigned char>(mask[m]))
                              == lowerAscii(static_cast<unsigned char>(name[n])))) {
            ++m;
            ++n;
        } else if (starMask != std::string::npos) {
            m = starMask;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

void FindFiles(const std::string& folder, const std::string& mask, std::vector<std::string>& list)
{
    list.clear();
    if (folder.empty())
        return;
    const std::string dir = WithBackslash(folder);

    DIR* handle = ::opendir(dir.c_str());
    if (!handle)
        return;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(handle)) {
        const std::string name = entry->d_name;
        if (!matchesMask(name, mask))
            continue;
        // The listing tells the type of most entries; links and the rest are looked up.
        struct stat info;
        // fstatat with flags 0 follows a link, so a link to a folder and a dangling link are left
        // out; DT_UNKNOWN covers file systems that do not give the type.
        if (entry->d_type == DT_REG
            || ((entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK)
                && ::fstatat(::dirfd(handle), entry->d_name, &info, 0) == 0 && S_ISREG(info.st_mode)))
            names.push_back(name);
    }
    ::closedir(handle);

    std::sort(names.begin(), names.end(), naturalLess);
    list.reserve(names.size());
    for (const std::string& name : names)
        list.push_back(dir + name);
}

std::vector<std::string> bitmapNamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    FindFiles(WithBackslash(folder), "*.bmp", names);
    for (std::string& name : names)
        name = namePart(name);
    return names;
}

int folderOpenError(const std::string& folder)
{
    DIR* handle = ::opendir(WithBackslash(folder).c_str());
    if (!handle)
        return errno;
    ::closedir(handle);
    return 0;
}

std::string programPath()
{
    std::string buffer(256, '\0');
    for (;;) {
        // readlink cuts a long result without an error and adds no terminator, so only a count
        // below the buffer size proves the path whole; at exactly 256 the loop retries with 512.
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return std::string();
        if (static_cast<std::size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(n));
            return buffer;
        }
        buffer.resize(buffer.size() * 2); // the name may have been cut: try a larger buffer
    }
}

std::string shortDate()
{
    // setlocale acts on the whole process, so the current LC_TIME name is put back after
    // formatting. It is copied into a string because the next setlocale call may overwrite the
    // returned text.
    const char* previous = std::setlocale(LC_TIME, nullptr);
    const std::string saved = previous ? previous : "C";
    std::setlocale(LC_TIME, "");

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[128];
    const std::size_t length = std::strftime(text, sizeof text, "%x", &local);

    std::setlocale(LC_TIME, saved.c_str());
    return std::string(text, length);
}

LogWriteError::LogWriteError(const std::string& path, int errnum)
    : std::runtime_error("Cannot write the session log \"" + path + "\". " + systemErrorText(errnum))
    , m_errno(errnum)
{
}

Tdebug::Tdebug(const std::string& programFile)
{
    const std::string path = programFile + ".log";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        throw LogWriteError(path, errno);
    const std::string line = "Session Startet: " + shortDate() + "\r\n";
    if (!writeAll(fd, line.data(), line.size())) {
        // close may change errno, so the error of the write is kept first.
        const int err = errno;
        ::close(fd);
        throw LogWriteError(path, err);
    }
    // close can still report a delayed write error, so its failure counts as a failed log too.
    if (::close(fd) != 0)
        throw LogWriteError(path, errno);
    m_flag = false;
}

Tdebug* DebugLog = nullptr;

void startSessionLog()
{
    // Assigned only once the constructor has returned: if it throws, DebugLog keeps its former
    // value.
    DebugLog = new Tdebug(programPath());
}

} // namespace zarvel::core
