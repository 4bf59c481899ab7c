#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace zarvel::cli {

struct ExportOptions {
    std::string itemFolder;
    std::string outFolder;
    std::string puppiesFolder; // ends in '/'; its puppies' files are never written
    int firstRow = 1; // 1-based, inclusive
    int lastRow = 0;  // 0: to the last row
    bool force = false;
};

struct ImportOptions {
    std::string itemFolder;
    std::string puppiesFolder; // ends in '/'; its puppies' files are never written
    std::vector<std::string> files; // PNG files
    bool strict = false;
};

// Writes one NAME.png (RGBA, white with alpha 0) for each chosen row's bitmap NAME.bmp of
// the item folder into the out folder (made when missing). No file is replaced unless
// `force`: one that exists fails the run before anything is written. No file lands on a
// bitmap or list of the item folder or of either puppy folder, through any link (a usage
// error, as render's outputs). All files or none.
// Returns the exit status; fails with UsageError for rows the list does not have.
int runExport(const ExportOptions& options, std::ostream& out, std::ostream& errors);

// Brings each PNG into the item folder's bitmap of the same name stem, in that bitmap's own
// format (a missing one in the format of the folder's first bitmap, or 24 bits in a folder
// without any): alpha below 128 becomes white, pure black near-black 010101, colours go
// through the bitmap's colour table. A bitmap that already shows the image is not written.
// What changed is reported per file on `errors`; with `strict`, colours the table cannot
// hold write nothing at all. All files or none. Returns the exit status. A puppy folder, and
// a bitmap that leads to a puppy's file, are never written.
int runImport(const ImportOptions& options, std::ostream& out, std::ostream& errors);

} // namespace zarvel::cli
