#include "sheet/AnimationGifs.h"

#include "sheet/SheetJson.h"
#include "core/frame/Composition.h"

#include <algorithm>
#include <unordered_map>

namespace zarvel::sheet {

std::vector<AnimationClip> animationClips(const std::vector<RenderedSheet>& items, const SheetLayout& options)
{
    std::vector<AnimationClip> clips;
    for (const RenderedSheet& item : items) {
        std::unordered_map<std::string, std::size_t> index;
        for (const SheetFrame& frame : item.frames) {
            if (!frame.composed)
                continue;
            const std::string name = animationKey(frame, options);
            const auto found = index.emplace(name, clips.size());
            if (found.second)
                clips.push_back({name, &item, {}});
            clips[found.first->second].frames.push_back(&frame);
        }
    }
    return clips;
}

std::string clipPath(const std::string& folder, const AnimationClip& clip)
{
    std::string name = clip.name;
    std::replace(name.begin(), name.end(), '/', '_');
    return folder + name + ".gif";
}

QImage clipFrame(const AnimationClip& clip, const SheetLayout& options, int k)
{
    const SheetFrame& frame = *clip.frames[std::size_t(k)];
    return clip.sheet->image
        .copy(frame.x, frame.y, core::kPreviewWidth * options.scale, core::kPreviewHeight * options.scale)
        .convertToFormat(options.transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

} // namespace zarvel::sheet
