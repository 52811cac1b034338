#pragma once

#include <map>
#include <string>
#include <vector>

#include "geometry/box3.h"

namespace orvenna::testing_support {

// What a command printed and how it ended.
struct CommandResult {
    int status = -1;  // exit status; 127 when the program was not found, -1 when it did not exit
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs a shell command line (sh -c) with standard input from /dev/null and captures
// its standard output and standard error separately.
CommandResult runCommand(const std::string& command);

// The text in single quotes for the shell.
std::string shellQuoted(const std::string& text);

// Lines of "key value ..." as printed by the reader scripts: every line's first word
// and the rest of that line, in order, several lines per key allowed.
class KeyValues {
public:
    explicit KeyValues(const std::string& text);
    bool has(const std::string& key) const { return values_.count(key) > 0; }
    // The rest of the first line with that key ("" when there is none).
    std::string text(const std::string& key) const;
    // The first line's value as a number (-1 when missing or not a number).
    long long count(const std::string& key) const;
    // The first line's value as numbers separated by spaces.
    std::vector<double> numbers(const std::string& key) const;
    // Every line with that key.
    const std::vector<std::string>& all(const std::string& key) const;

private:
    std::map<std::string, std::vector<std::string>> values_;
};

// What `assimp info FILE -r` printed: its counts and the box of the scene.
struct AssimpInfo {
    bool imported = false; // "Importing file ... OK"
    long long meshes = -1;
    long long vertices = -1;
    long long faces = -1;
    Box3 bounds;           // valid when both corners were printed
};

AssimpInfo parseAssimpInfo(const std::string& text);

// The number that follows the first occurrence of label in text, past any blanks,
// ':' and '=' (false when the label or the number is missing).
bool numberAfter(const std::string& text, const std::string& label, double& value);

// numberAfter as a count (-1 when missing).
long long countAfter(const std::string& text, const std::string& label);

// A box from "min" and "max" lines (empty when either is missing).
Box3 boxOf(const KeyValues& values);

} // namespace orvenna::testing_support
