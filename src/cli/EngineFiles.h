#pragma once

#include "cli/Options.h"
#include "cli/OutputFiles.h"
#include "cli/RenderRun.h"
#include "sheet/SheetJson.h"

#include <string>
#include <vector>

namespace zarvel::cli {

// Phaser's multiatlas JSON (load.multiatlas): one entry in "textures" per page, its image
// (`imageUrls[page]`, relative to the folder Phaser is given as the path of the images), pixel
// format, size and frames, each frame named by its key (sheet::AtlasNames) with its rectangle, its
// place in its cell, its pivot and duration as the sheet JSON has them; the animations
// ("f/walk": its frame keys in row order) beside them.
std::string phaserMultiatlas(const std::vector<RenderedSheet>& pages, const sheet::AtlasNames& names,
                             const RenderOptions& options, const std::vector<std::string>& imageUrls);

// The Godot version a SpriteFrames resource is written for.
enum class GodotVersion { Three, Four };

// A Godot SpriteFrames resource (.tres, text): each page an external texture at
// `imagePaths[page]` (relative to the resource's folder, as Godot resolves it), each frame an
// AtlasTexture of its rectangle on its page (frames of the same rectangle share one), with
// the margin that puts a trimmed frame at its place in its cell; each animation by name,
// looping, its speed in frames a second from its delay. Godot 4's frames carry their
// relative durations.
std::string godotSpriteFrames(const std::vector<RenderedSheet>& pages, const sheet::AtlasNames& names,
                              const RenderOptions& options, const std::vector<std::string>& imagePaths,
                              GodotVersion version);

// The outputs of the options for engines (--phaser-multiatlas, --godot3, --godot4), added
// to `outputs` for checkOutputs.
void addEngineOutputs(const RenderOptions& options, std::vector<Output>& outputs);

// Stages the engine files of the options, entries of the set (OutputFiles::Kind::Entry),
// for the pages written at `pagePaths` (by default those of the sheet path, pagePath);
// false (and a message) when one cannot be.
bool stageEngineFiles(const std::vector<RenderedSheet>& pages, const sheet::AtlasNames& names, const RenderOptions& options,
                      OutputFiles& files, const std::vector<std::string>& pagePaths = {});

} // namespace zarvel::cli
