#include "cli/CommandTable.h"

#include "cli/Options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

namespace zarvel::cli {

namespace {

// Where the text of a row begins in --help, counted from 0.
constexpr std::size_t kTextColumn = 23;

std::string row(const std::string& label, const std::string& help)
{
    std::string text = "  " + label;
    if (text.size() < kTextColumn)
        text.append(kTextColumn - text.size(), ' ');
    else
        text += "\n" + std::string(kTextColumn, ' ');
    for (const char c : help) {
        text += c;
        if (c == '\n')
            text.append(kTextColumn, ' ');
    }
    return text + "\n";
}

// --help's rows of an application's options, in the order of its table; `labels`: the
// rows' own labels, by their first name.
class RowsFormatter : public CLI::FormatterBase {
public:
    explicit RowsFormatter(std::map<std::string, std::string> labels) : m_labels(std::move(labels)) {}

    std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const override
    {
        std::string text;
        for (const CLI::Option* option : app->get_options()) {
            if (option->get_group().empty())
                continue; // named by another row
            std::string names = option->get_name(false, true); // "-j,--jobs"
            const auto label = m_labels.find(names.substr(0, names.find(',')));
            if (label != m_labels.end()) {
                text += row(label->second, option->get_description());
                continue;
            }
            const std::string value = option->get_type_name();
            for (std::size_t comma = names.find(','); comma != std::string::npos; comma = names.find(',', comma + 2))
                names.insert(comma + 1, " ");
            text += row(names + (value.empty() ? "" : " " + value), option->get_description());
        }
        return text;
    }

private:
    std::map<std::string, std::string> m_labels;
};

// The names of a row as a list: "-j, --jobs" is "-j" and "--jobs".
std::vector<std::string> nameList(const OptionRow& option)
{
    std::vector<std::string> names;
    for (std::size_t start = 0; start < option.name.size();) {
        const std::size_t comma = std::min(option.name.find(',', start), option.name.size());
        names.push_back(option.name.substr(start, comma - start));
        start = option.name.find_first_not_of(' ', comma + 1);
    }
    return names;
}

// The names as CLI11 takes them: "-j,--jobs".
std::string namesOf(const OptionRow& option)
{
    std::string names;
    for (const std::string& name : nameList(option))
        names += (names.empty() ? "" : ",") + name;
    return names;
}

// The table as a CLI11 application: each row an option that takes every value given, in
// order. It is given the options and their values only (argumentsOf).
std::unique_ptr<CLI::App> applicationOf(const CommandTable& table, std::map<const CLI::Option*, const OptionRow*>& rows)
{
    auto app = std::make_unique<CLI::App>(table.about, table.name);
    app->set_help_flag();
    std::map<std::string, std::string> labels;
    for (const OptionRow& option : table.options) {
        if (!option.label.empty())
            labels[nameList(option).front()] = option.label;
    }
    app->formatter(std::make_shared<RowsFormatter>(std::move(labels)));
    for (const OptionRow& option : table.options) {
        const std::string names = namesOf(option);
        CLI::Option* added = option.value.empty() ? app->add_flag(names) : app->add_option(names);
        added->description(option.help);
        added->type_name(option.value);
        added->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        added->group(option.help.empty() ? "" : "Options");
        rows[added] = &option;
    }
    return app;
}

// The name of "--name=value"; the argument itself otherwise.
std::string nameOf(const std::string& arg)
{
    const std::size_t equals = arg.find('=');
    return arg.rfind("--", 0) == 0 && equals != std::string::npos ? arg.substr(0, equals) : arg;
}

// The arguments in their order, each an option given (its value read by CLI11) or another
// argument (an operand, or an unknown option); the options and their values as CLI11 reads
// them to the same effect ("--name=" as "--name" and "", which CLI11 would give the next
// argument); and the option that is last without its value, if any.
struct Arguments {
    std::vector<bool> isOption;  // for each argument in order: an option, or another
    std::vector<std::string> others; // the other arguments, in order
    std::vector<std::string> tokens; // for CLI11
    std::string lacksValue;
};

// A value is taken as it is, whatever it looks like; "--name=VALUE" of an option that takes
// none is another argument (an unknown option).
Arguments argumentsOf(const CommandTable& table, const std::vector<std::string>& args)
{
    std::map<std::string, bool> takesValue;
    for (const OptionRow& option : table.options) {
        for (const std::string& name : nameList(option))
            takesValue[name] = !option.value.empty();
    }
    Arguments read;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const std::string name = nameOf(arg);
        const auto found = takesValue.find(name);
        const bool option = found != takesValue.end() && (found->second || name == arg);
        read.isOption.push_back(option);
        if (!option) {
            read.others.push_back(arg);
        } else if (name != arg && arg.size() == name.size() + 1) {
            read.tokens.push_back(name);
            read.tokens.emplace_back();
        } else if (name != arg || !found->second) {
            read.tokens.push_back(arg);
        } else if (i + 1 < args.size()) {
            read.tokens.push_back(arg);
            read.tokens.push_back(args[++i]);
        } else {
            read.isOption.pop_back();
            read.lacksValue = arg;
        }
    }
    return read;
}

} // namespace

void failUsage(const std::string& command, const std::string& text)
{
    throw UsageError(command, text);
}

void readArguments(const CommandTable& table, const std::vector<std::string>& args)
{
    std::map<const CLI::Option*, const OptionRow*> rows;
    const std::unique_ptr<CLI::App> app = applicationOf(table, rows);
    const Arguments read = argumentsOf(table, args);
    try {
        app->parse(std::vector<std::string>(read.tokens.rbegin(), read.tokens.rend()));
    } catch (const CLI::ParseError& error) {
        failUsage(table.name, error.what());
    }
    // In the order given: each option's next value as CLI11 read it, or the next other argument.
    std::map<const CLI::Option*, std::size_t> taken;
    std::size_t nextOption = 0;
    std::size_t nextOther = 0;
    for (const bool isOption : read.isOption) {
        if (isOption) {
            const CLI::Option* option = app->parse_order().at(nextOption++);
            const std::vector<std::string>& values = option->results();
            const std::size_t index = taken[option]++;
            rows.at(option)->read(index < values.size() ? values[index] : std::string());
            continue;
        }
        const std::string& arg = read.others[nextOther++];
        if (arg.size() > 1 && arg[0] == '-')
            failUsage(table.name, "unknown option '" + arg + "'");
        table.operand(arg);
    }
    if (!read.lacksValue.empty())
        failUsage(table.name, "option '" + read.lacksValue + "' requires an argument");
    if (table.finish)
        table.finish();
}

std::string optionRows(const CommandTable& table)
{
    std::map<const CLI::Option*, const OptionRow*> rows;
    return applicationOf(table, rows)->help();
}

std::string helpRows(const std::vector<HelpRow>& rows)
{
    std::string text;
    for (const HelpRow& help : rows)
        text += row(help.label, help.help);
    return text;
}

} // namespace zarvel::cli
