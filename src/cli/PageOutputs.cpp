/*
 * Encodes a run's pages and stages them so that each file comes after the files it names. Pictures
 * go first, because their bytes decide the names that the JSONs and engine files then carry. The
 * JSONs of later pages follow, then the first page's JSON, and the engine files last. The first
 * encoding or staging that fails ends the work with false, and committing is left to the caller.
 */
#include "cli/PageOutputs.h"

#include "sheet/Atlas.h"
#include "cli/EngineFiles.h"
#include "cli/HelpText.h"
#include "cli/OutOfMemory.h"
#include "cli/Progress.h"
#include "core/check/Finding.h"
#include "core/files/PTools.h"
#include "sheet/Json.h"

namespace zarvel::cli {

bool stagePages(const std::vector<sheet::RenderedSheet>& pages, const RenderOptions& options, const PageNames& names,
                bool warnSize, const PngEncoding& encode, OutputFiles& files, std::ostream& errors)
{
    if (options.sheetPath.empty())
        return true;
    const int count = int(pages.size());
    const bool entries = !options.jsonPath.empty() || !options.phaserPath.empty() || !options.godot3Path.empty()
                         || !options.godot4Path.empty();
    const OutputFiles::Kind pageKind = entries ? OutputFiles::Kind::Page : OutputFiles::Kind::Plain;
    std::vector<std::string> imagePaths;
    for (int p = 0; p < count; ++p) {
        const sheet::RenderedSheet& page = pages[std::size_t(p)];
        const std::string plain = sheet::pagePath(options.sheetPath, p, count);
        // One side over the limit is enough for the warning, and the page is still staged.
        if (warnSize && (page.image.width() > sheet::kTextureLimit || page.image.height() > sheet::kTextureLimit))
            errors << help::kProgram << ": warning: " << core::escapeControls(plain) << " is " << page.image.width()
                   << " x " << page.image.height() << " pixels, more than the " << sheet::kTextureLimit
                   << " many engines load as one texture\n";
        std::string png;
        // Encoding comes before naming, as the picture's name may be the hash of these bytes.
        if (!encode(page.image, plain, png))
            return false;
        // With an entry, the entry names the picture by its content, and the plain path
        // holds a copy that is always the latest: no entry names it, so replacing it never
        // changes what a reader of an entry loads.
        imagePaths.push_back(entries ? names.contentPathFor(plain, png) : plain);
        // imagePaths gets one path per page in page order; the JSONs and the engine files rely on
        // that.
        if (!files.stage(imagePaths.back(), png.data(), png.size(), pageKind))
            return false;
        if (entries && !files.stage(plain, png.data(), png.size(), OutputFiles::Kind::Plain))
            return false;
    }
    const sheet::AtlasNames atlas = sheet::atlasNames(pages, options);
    if (!options.jsonPath.empty()) {
        // Page p's JSON, the others named at `paths` (the first page's at paths[0]).
        const auto jsonOf = [&](int p, const std::vector<std::string>& paths) {
            // Just the name part is listed, which is enough because the page JSONs differ only in
            // their names and share a folder.
            std::vector<std::string> related;
            for (int other = 0; other < count; ++other)
                if (other != p)
                    related.push_back(core::namePart(paths[std::size_t(other)]));
            return duringStep("writing the JSON", [&] {
                // The picture is named relative to the JSON that names it, so the text depends on
                // the JSON's own path as well as on the other pages' names.
                return sheet::sheetJson(pages, p, atlas, options,
                                 sheet::urlPath(relativePath(imagePaths[std::size_t(p)], paths[std::size_t(p)])),
                                 related);
            });
        };
        std::vector<std::string> plain;
        // Starts at 1 because the first page's JSON stays at options.jsonPath, the path a reader
        // knows. With one page the list is empty and pageJsonPaths returns it unchanged.
        for (int p = 1; p < count; ++p)
            plain.push_back(sheet::pagePath(options.jsonPath, p, count));
        const auto withFirst = [&](const std::vector<std::string>& later) {
            std::vector<std::string> paths{options.jsonPath};
            paths.insert(paths.end(), later.begin(), later.end());
            return paths;
        };
        std::vector<std::string> plainTexts; // kept: most runs write the pages under their plain names
        const std::vector<std::string> later = names.pageJsonPaths(plain, [&](const std::vector<std::string>& chosen) {
            // This appends to plainTexts, which works because pageJsonPaths calls it once, with
            // the plain paths. A second call would leave stale texts in front.
            for (int p = 1; p < count; ++p)
                plainTexts.push_back(jsonOf(p, withFirst(chosen)));
            return plainTexts;
        });
        const std::vector<std::string> paths = withFirst(later);
        for (int p = 1; p < count; ++p) {
            // Page p's text is at p - 1, since page 0 is not in the list: page 1 uses
            // plainTexts[0]. When the names were tagged, the kept texts still name the plain
            // files, so each one is made again with the final paths.
            const std::string json = later == plain ? std::move(plainTexts[std::size_t(p - 1)]) : jsonOf(p, paths);
            if (!files.stage(paths[std::size_t(p)], json.data(), json.size(), OutputFiles::Kind::Page))
                return false;
        }
        // Made last because it names the later pages by the paths chosen above.
        const std::string json = jsonOf(0, paths);
        if (!files.stage(options.jsonPath, json.data(), json.size(), OutputFiles::Kind::Entry))
            return false;
    }
    return stageEngineFiles(pages, atlas, options, files, imagePaths);
}

} // namespace zarvel::cli
