/*
 * Groups the composed frames of rendered sheets into clips by their animation key, cuts each
 * frame's cell back out of the sheet image and encodes a clip as a GIF. encodeAnimationGifs runs
 * this whole chain for one sheet. A clip only points to its sheet and frames, so the items it was
 * made from must stay in place and unchanged while it is used.
 */
#include "sheet/AnimationGifs.h"

#include "sheet/GifWriter.h"
#include "sheet/OutOfMemory.h"
#include "sheet/SheetJson.h"
#include "core/frame/Composition.h"

#include <algorithm>
#include <unordered_map>

namespace zarvel::sheet {

std::vector<AnimationClip> animationClips(const std::vector<RenderedSheet>& items, const SheetLayout& options)
{
    std::vector<AnimationClip> clips;
    for (const RenderedSheet& item : items) {
        // The index starts afresh for each item, so the same key in two items gives two clips.
        std::unordered_map<std::string, std::size_t> index;
        for (const SheetFrame& frame : item.frames) {
            if (!frame.composed)
                continue;
            const std::string name = animationKey(frame, options);
            // emplace leaves an existing entry alone, so clips.size() is stored only for a new
            // name, where it is the index of the clip pushed next.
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
    // The cut is the whole enlarged preview cell from the frame's corner, so all frames of a clip
    // have one size.
    return clip.sheet->image
        .copy(frame.x, frame.y, core::kPreviewWidth * options.scale, core::kPreviewHeight * options.scale)
        .convertToFormat(options.transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

bool encodeGifFile(int count, const std::function<QImage(int)>& frameAt, const std::vector<int>& delays,
                   const SheetLayout& options, const std::string& what, std::vector<unsigned char>& gif,
                   std::ostream& errors, const ProgressSink& progress)
{
    std::vector<int> quantised;
    try {
        if (progress)
            progress(0, count);
        gif = duringStep("encoding the GIF", [&] {
            return encodeGif(count, frameAt, delays, options.transparent, quantised, [&](int done) {
                if (progress)
                    progress(done, count);
            });
        });
    } catch (const std::runtime_error& failure) {
        // Only std::runtime_error and its kin become a line and false; other exceptions go on to
        // the caller.
        errors << failure.what() << "\n";
        return false;
    }
    for (int frame : quantised)
        errors << "warning: " << what << "frame " << frame + 1
               << " has more than 256 colours; its colours were reduced\n";
    return true;
}

void encodeAnimationGifs(RenderedSheet& sheet, const SheetLayout& options, std::ostream& errors,
                         const ProgressSink& progress)
{
    std::vector<RenderedSheet> held; // the clips point into it while they are encoded
    held.push_back(std::move(sheet));
    std::vector<std::pair<std::string, std::string>> gifs;
    bool failed = false;
    for (const AnimationClip& clip : animationClips(held, options)) {
        // A clip is created together with its first frame, so frames[0] exists; its animation sets
        // the delay of the whole clip.
        const std::vector<int> delays(clip.frames.size(), delayOf(options, animationOf(clip.frames[0]->name)));
        std::vector<unsigned char> gif;
        // Named by the clip's file name, whatever folder it goes to.
        if (!encodeGifFile(
                int(clip.frames.size()), [&](int k) { return clipFrame(clip, options, k); }, delays, options,
                clipPath("", clip) + " ", gif, errors, progress)) {
            // The first failure ends the loop, but the GIFs finished before it are still handed
            // over.
            failed = true;
            break;
        }
        gifs.emplace_back(clip.name, std::string(gif.begin(), gif.end()));
    }
    // The sheet moves back only now that no clip points into `held`, and it does so after a failed
    // GIF too.
    sheet = std::move(held.front());
    sheet.gifs = std::move(gifs);
    sheet.gifsFailed = failed;
}

} // namespace zarvel::sheet
