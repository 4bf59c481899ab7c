#pragma once

#include "cli/OutputFiles.h"
#include "cli/PageNames.h"
#include "cli/Options.h"
#include "sheet/Render.h"
#include "sheet/SheetJson.h"

#include <QImage>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace zarvel::cli {

// Encodes a page's picture as PNG into `png`; false (and a message) when it cannot be.
using PngEncoding = std::function<bool(const QImage& image, const std::string& path, std::string& png)>;

// Stages the pages of a run in the order a reader needs (PageNames.h): every page's
// picture, then the JSONs of the pages after the first, then the entries (the first page's
// JSON, the engine files), which name them. With an entry, each picture is at a name of its
// own content (PageNames::contentPathFor), which the entries name, and a copy at its plain
// path (sheet::pagePath) is always the latest picture; a page JSON is at its plain path
// unless that holds other bytes the previous record names, then at a name of its set's
// content. Without an entry (no --json nor engine file) the pictures are what is loaded, at
// their plain paths. `warnSize`: a page larger than sheet::kTextureLimit is warned about.
// False (and a message) when a file cannot be encoded or staged.
bool stagePages(const std::vector<sheet::RenderedSheet>& pages, const RenderOptions& options, const PageNames& names,
                bool warnSize, const PngEncoding& encode, OutputFiles& files, std::ostream& errors);

} // namespace zarvel::cli
