#pragma once

#include "cli/Check.h"
#include "cli/Options.h"

#include <memory>
#include <ostream>
#include <string>

namespace zarvel::cli {

// What a check run prints, in one of its formats. Items are handed over in the run's order;
// text and GitHub lines go out as each item comes, JSON and SARIF as one document at the end.
class CheckOutput {
public:
    virtual ~CheckOutput() = default;
    // The findings of one item (after the policy).
    virtual void item(const std::vector<Finding>& findings) = 0;
    // The end of the run: its counts and the summary line.
    virtual void finish(const CheckReport& totals, const std::string& summary) = 0;
};

std::unique_ptr<CheckOutput> makeCheckOutput(CheckFormat format, std::ostream& out);

// One GitHub Actions workflow command for a finding: "::error file=PATH,line=N,title=RULE::TEXT"
// ("warning", "notice"), with the characters that would end a part percent-encoded.
std::string githubLine(const Finding& finding);

// The SARIF 2.1.0 log of a run's findings, with every rule and its description.
std::string sarifLog(const std::vector<Finding>& findings);

} // namespace zarvel::cli
