/*
 * Holds the table of check rules and applies a policy's levels to findings. The two meet only
 * through the rule id: findCheckRule looks an id up in the table, while CheckPolicy::apply
 * compares the id in each finding with the levels that were set and does not consult the table.
 * parseRuleLevel makes the optional level that CheckPolicy::set stores, where a value replaces a
 * finding's severity and no value drops the finding.
 */
#include "core/check/CheckRules.h"

#include <algorithm>

namespace zarvel::core {

// An id here must be spelled exactly as the checks write it into their findings. The severity is
// the rule's default as listed; the frame checks pass their own severity with each finding, so a
// change here does not alter theirs.
const std::vector<CheckRule>& checkRules()
{
    // Built once, at the first call, and kept until the program ends, so pointers to its rules
    // stay valid.
    static const std::vector<CheckRule> rules = {
        {"list-unreadable", Severity::Error, "An anchor list cannot be read: every frame it places fails in the editor."},
        {"byte-order-mark", Severity::Warning, "An anchor list starts with a byte-order mark: a key on line 1 never matches."},
        {"nul-byte", Severity::Warning, "A NUL byte ends an anchor list early: the rest of the file is not read."},
        {"not-a-file", Severity::Warning, "A *.bmp entry is no regular file (a folder, FIFO or broken link): the editor does not list it."},
        {"shared-key", Severity::Warning, "Two bitmaps give one anchor-list key: a single block places both frames."},
        {"missing-key", Severity::Error, "A frame has no block in an anchor list: it is placed at 0."},
        {"near-miss-key", Severity::Warning, "A line matches a frame's key only when case or blanks are ignored."},
        {"missing-value", Severity::Error, "An anchor list ends before a frame's X or Y value."},
        {"value-refused", Severity::Error, "An anchor value is not a number the editor accepts."},
        {"misleading-label", Severity::Warning, "A value line's labels say otherwise than the way it is read."},
        {"duplicate-key", Severity::Warning, "A later block of a frame's key, which the editor never uses."},
        {"unused-key", Severity::Warning, "A block's key matches no bitmap."},
        {"bitmap-unreadable", Severity::Error, "An item bitmap cannot be read: the frame fails in the editor."},
        {"puppy-unreadable", Severity::Error, "A puppy bitmap of the figure cannot be read: the frame fails in the editor."},
        {"empty-bitmap", Severity::Warning, "A bitmap of 0 pixels: the frame draws nothing of it."},
        {"pure-black", Severity::Warning, "Pure black (000000) item pixels turn transparent when the editor loads the item."},
        {"alpha-hidden", Severity::Warning, "Pixels transparent in the alpha channel but not white: the editor draws them."},
        {"off-preview", Severity::Warning, "Item pixels fall outside the 161 x 121 preview."},
        {"no-item-in-preview", Severity::Error, "Every item pixel falls outside the preview: the frame shows no item."},
        {"puppy-off-preview", Severity::Warning, "Puppy pixels fall outside the preview."},
        {"item-larger", Severity::Warning, "An item bitmap is larger than its puppy frame."},
        {"one-variant", Severity::Warning, "A frame of the figure that only one of puppy_f and puppy_m has."},
        {"missing-frame", Severity::Error, "A frame of the figure that the item has no bitmap for."},
        {"extra-frame", Severity::Error, "An item frame that the figure lacks: the editor cannot compose it."},
        {"format-mismatch", Severity::Warning, "A frame whose bit depth, colour table or size differs from the item's other frames."},
        {"placement-jump", Severity::Warning, "A frame placed against its puppy unlike the other frames of its animation."},
        {"variants-disagree", Severity::Warning, "A frame whose anchors fit the female puppy but place the item clearly off on the male."},
        {"hidden", Severity::Warning, "An item of an outfit more than half covered by the items drawn over it in a frame."},
        {"colourway-unused", Severity::Warning, "A colourway maps a colour that no frame of its items has."},
        {"refit-needed", Severity::Warning, "Item frames that a refit would move: the figure moved under them since --figure-before."},
        {"leftover", Severity::Warning, "A temporary file or unfinished journal of an interrupted write in the item folder."},
        {"no-bitmaps", Severity::Warning, "An item folder without bitmaps."},
        {"folder-unreadable", Severity::Error, "An item folder cannot be read."},
    };
    return rules;
}

// Compares the text of the ids, with case, going through the table from the top. The pointer leads
// into the static table, so the caller must not delete it.
const CheckRule* findCheckRule(std::string_view id)
{
    const auto& rules = checkRules();
    const auto found = std::find_if(rules.begin(), rules.end(), [&](const CheckRule& r) { return id == r.id; });
    return found == rules.end() ? nullptr : &*found;
}

// Rebuilds the list in its old order. Strictness plays no part here: warnings stay warnings in the
// list, and only fails() weighs them as errors.
void CheckPolicy::apply(std::vector<Finding>& findings) const
{
    // With no level set the findings stay untouched.
    if (m_levels.empty())
        return;
    std::vector<Finding> kept;
    kept.reserve(findings.size());
    for (Finding& finding : findings) {
        const auto level = m_levels.find(finding.rule);
        // A rule the policy does not mention keeps the severity its check gave it.
        if (level == m_levels.end()) {
            kept.push_back(std::move(finding));
        } else if (level->second) {
            // A level with a value replaces the severity. One without a value meets neither
            // branch, so the finding is not kept: with "hidden" ignored and "off-preview" set to
            // Error, the findings off-preview, hidden and item-larger become off-preview as an
            // error and item-larger unchanged.
            finding.severity = *level->second;
            kept.push_back(std::move(finding));
        }
    }
    // The kept findings were moved out of the old list, so it must be replaced as a whole.
    findings = std::move(kept);
}

const char* severityName(Severity severity)
{
    // Whatever is neither Error nor Warning reads "note", so a new severity would need a case of
    // its own here and in parseRuleLevel.
    return severity == Severity::Error ? "error" : severity == Severity::Warning ? "warning" : "note";
}

// The return value tells whether the text was understood; an empty level does not, as "ignore"
// succeeds with one. Unknown text, which includes "Error" with a capital, leaves `level` as it
// was.
bool parseRuleLevel(std::string_view text, std::optional<Severity>& level)
{
    if (text == "error")
        level = Severity::Error;
    else if (text == "warning" || text == "warn")
        level = Severity::Warning;
    else if (text == "note")
        level = Severity::Note;
    else if (text == "ignore")
        level.reset();
    else
        return false;
    return true;
}

} // namespace zarvel::core
