#pragma once

#include <string>
#include <vector>

namespace orvenna {

// The known name closest to a mistyped one, for a "did you mean" hint: the one with
// the fewest single-character edits (insert, delete, replace, swap two neighbours),
// when that is at most a third of the longer name, its leading dashes left out (and
// at least one edit is allowed).
// "" when no name is that close, or when two names are equally close.
std::string closestName(const std::string& given, const std::vector<std::string>& known);

// ": did you mean NAME?" for the closest known name, or "" when there is none.
std::string didYouMean(const std::string& given, const std::vector<std::string>& known);

} // namespace orvenna
