#pragma once

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

// A fresh, empty folder in the system's temporary folder (TMPDIR, else /tmp), named after
// `prefix`; removed with everything in it when the object goes, also where a test took the
// permissions of a folder inside it away. Standard C++ and POSIX only, so that the core
// tests, which link no Qt, use it too.
class TempFolder {
public:
    explicit TempFolder(const std::string& prefix = "zarvel-test")
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::system_error(errno, std::generic_category(), "cannot make the temporary folder " + pattern);
        m_path = pattern;
    }
    ~TempFolder() { remove(); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder without a trailing separator, and with one (as the item-folder functions
    // take it).
    const std::string& path() const { return m_path; }
    std::string folder() const { return m_path + "/"; }

    // Removes the folder and everything in it (the object keeps its name); errors are
    // ignored, there is nothing a finished test could do about them.
    void remove() const
    {
        namespace fs = std::filesystem;
        std::error_code error;
        if (!fs::exists(fs::symlink_status(m_path, error)))
            return;
        // Folders whose permissions a test took away cannot be listed or emptied.
        fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, error);
        for (auto it = fs::recursive_directory_iterator(m_path, error); !error && it != fs::recursive_directory_iterator();
             it.increment(error)) {
            std::error_code ignored;
            if (it->symlink_status(ignored).type() == fs::file_type::directory)
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
        fs::remove_all(m_path, error);
    }

private:
    std::string m_path;
};
