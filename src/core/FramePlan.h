#pragma once

// What an operation across frames would write, worked out before anything is written, and
// its writing, all or nothing. The editor shows the plan's problems (or asks about them),
// commits it, and keeps it for undo: the plan of the old bytes puts back every file it wrote.

#include "core/SafeFile.h"

#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zarvel::core {

// One file an operation changes: its bytes now (nullopt: there is no file) and its new
// bytes (nullopt: the file goes; only a plan made by undoPlan removes a file).
struct PlannedFile {
    std::string path;
    std::optional<std::string> oldBytes;
    std::optional<std::string> newBytes;
};

struct FramePlan {
    std::vector<PlannedFile> files; // the bitmaps in row order, then the anchor list
    // One line for each frame worth telling about (a fit's shift and residual), in row order.
    std::vector<std::string> report;
    // The lines of `report` whose frames deserve another look (a poor fit), in row order.
    std::vector<std::string> review;
    // The frame (file name) each line of `review` is about.
    std::vector<std::string> reviewFrames;
    // Why the plan cannot be written, one line for each frame or file that stops it
    // ("NAME: ..."); a plan with problems is never committed.
    std::vector<std::string> problems;

    bool canCommit() const { return problems.empty(); }
};

// Called after each step of a long run (a frame read, a file staged) with the steps done and
// their number; returning false cancels the run. A plan being made then throws Cancelled; a
// commit stops before its first rename and writes nothing.
using StepProgress = std::function<bool(std::size_t done, std::size_t total)>;

// An operation cancelled through its StepProgress.
struct Cancelled : std::exception {
    const char* what() const noexcept override { return "cancelled"; }
};

// Writes every file of the plan together (StagedFiles: temporary files, then renames; when
// one fails, none stays changed) and removes the files it removes after the renames.
// Returns false when cancelled before the renames (nothing written). Fails with the
// editor's texts ("Cannot create file "%s". %s", "Stream write error"); a plan with
// problems fails with its first problem. `renameHook` is StagedFiles' test seam.
bool commitPlan(const FramePlan& plan, const StepProgress& progress = {},
                StagedFiles::RenameHook renameHook = {});

// The plan that undoes a committed plan: every file back to its old bytes, a file the plan
// created removed.
FramePlan undoPlan(const FramePlan& plan);

// The files whose bytes on disk are no longer those the plan found (its old bytes), in the
// plan's order: a file another program changed since the plan was made, or since it was
// committed for an undo plan. Such a file is overwritten only on the user's word.
std::vector<std::string> filesChangedOnDisk(const FramePlan& plan);

} // namespace zarvel::core
