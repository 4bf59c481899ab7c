#pragma once

#include "core/check/Finding.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarvel::core {

// A kind of finding: its id (as findings, the pack file's [check] and the command line name
// it), how bad it is unless a policy says otherwise, and what it means in one sentence.
struct CheckRule {
    const char* id;
    Severity severity;
    const char* description;
};

// Every rule, in the order `check --rules` lists them.
const std::vector<CheckRule>& checkRules();
// The rule of an id; nullptr for none.
const CheckRule* findCheckRule(std::string_view id);

// What a run makes of each rule: a severity other than its default, or ignored; and
// whether every warning counts as an error. Later settings of a rule replace earlier
// ones, so that the command line (set after the pack file) wins.
class CheckPolicy {
public:
    // Sets the level of a rule: Severity, or no value to ignore it. The id must name a rule.
    void set(const std::string& rule, std::optional<Severity> level) { m_levels[rule] = level; }
    void setStrict(bool strict) { m_strict = strict; }
    bool strict() const { return m_strict; }

    // The findings with each rule's level applied: ignored ones removed, others given the
    // policy's severity (a finding without a rule keeps its own).
    void apply(std::vector<Finding>& findings) const;

    // Whether a run with these counts fails: an error, or a warning when strict.
    bool fails(std::size_t errors, std::size_t warnings) const { return errors > 0 || (m_strict && warnings > 0); }

private:
    std::map<std::string, std::optional<Severity>, std::less<>> m_levels;
    bool m_strict = false;
};

// "error", "warning", "note"; the text of a level for the pack file and the command line,
// and back (false when the text names none; "ignore" gives no value).
const char* severityName(Severity severity);
bool parseRuleLevel(std::string_view text, std::optional<Severity>& level);

} // namespace zarvel::core
