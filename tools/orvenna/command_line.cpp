/*
 * Turns raw command line text into checked values: operands and options for a subcommand, a
 * picture size, and a file's extension. parseArguments makes one pass over the arguments, looks
 * each option up in the caller's specs and stores it under its long name, whichever form was
 * typed. Wrong input is thrown as CliError, so a caller never gets a partly parsed result back.
 */
#include "command_line.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>

#include "suggestion.h"

namespace orvenna {

std::string ParsedArguments::value(const std::string& name, const std::string& fallback) const {
    auto it = options.find(name);
    return it == options.end() ? fallback : it->second;
}

ParsedArguments parseArguments(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs,
                               const std::string& command) {
    const std::string help = " (see orvenna " + command + " --help)";
    ParsedArguments parsed;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" and an empty argument are too short to be options and count as operands.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            parsed.operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = arg;
        std::string value;
        bool inlineValue = false;
        if (arg.rfind("--", 0) == 0) {
            // Splits at the first '=', so "--name=a=b" gives the value "a=b". Short options are
            // not split: "-o=x" is looked up whole.
            const std::size_t equals = arg.find('=');
            if (equals != std::string::npos) {
                name = arg.substr(0, equals);
                value = arg.substr(equals + 1);
                inlineValue = true;
            }
        }
        const OptionSpec* option = nullptr;
        for (const OptionSpec& s : specs)
            if (name == s.name || (s.shortName != nullptr && name == s.shortName)) option = &s;
        if (option == nullptr) {
            std::vector<std::string> names;
            // A mistyped long option is matched with the long names, a short one with
            // the short names (or the long name of an option that has none).
            const bool longForm = name.rfind("--", 0) == 0;
            for (const OptionSpec& s : specs)
                names.emplace_back(longForm || s.shortName == nullptr ? s.name : s.shortName);
            throw CliError(kExitUsage, "unknown option " + name + didYouMean(name, names) + help);
        }
        // Checked by long name, so "-o a --output b" counts as giving the option twice.
        if (parsed.has(option->name))
            throw CliError(kExitUsage, std::string("the option ") + option->name + " is given twice");
        if (option->takesValue) {
            if (!inlineValue) {
                if (i + 1 >= args.size())
                    throw CliError(kExitUsage, "the option " + name + " needs a value" + help);
                // Takes the next argument whatever it looks like, even one starting with a dash,
                // and moves i past it.
                value = args[++i];
            }
        } else if (inlineValue) {
            throw CliError(kExitUsage, "the option " + name + " takes no value" + help);
        }
        parsed.options[option->name] = value;
    }
    return parsed;
}

void parsePictureSize(const std::string& text, int maxSide, int& width, int& height) {
    const std::string what = "the size must be WIDTHxHEIGHT with each side 1.." + std::to_string(maxSide) +
                             ", e.g. 640x480; found \"" + text + "\"";
    const std::size_t x = text.find('x');
    if (x == std::string::npos || x == 0 || x + 1 >= text.size()) throw CliError(kExitUsage, what);
    // from_chars skips no spaces and the whole range must be used up: in "640x480x2" the second
    // number stops at the later 'x' and is refused. A number too large for int is reported through
    // error.
    auto number = [&](const char* first, const char* last) {
        int v = 0;
        auto [end, error] = std::from_chars(first, last, v);
        if (error != std::errc() || end != last || v < 1 || v > maxSide) throw CliError(kExitUsage, what);
        return v;
    };
    const char* begin = text.data();
    width = number(begin, begin + x);
    height = number(begin + x + 1, begin + text.size());
}

std::string lowerCaseExtension(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    // The unsigned char parameter matters: tolower is undefined for negative values, which bytes
    // above 127 can be as plain char.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

} // namespace orvenna
