/*
 * Picks the known name nearest to a mistyped one by filling an edit-distance table for each
 * candidate, then words it as the tail of an error message. closestName returns "" both for no
 * near name and for a tie, so didYouMean has one case to test.
 */
#include "suggestion.h"

#include <algorithm>
#include <cstddef>

namespace orvenna {

namespace {

// Optimal string alignment distance: Levenshtein with the swap of two neighbours
// counted as one edit (the commonest typing slip besides a missed key).
std::size_t editDistance(const std::string& a, const std::string& b) {
    const std::size_t n = a.size(), m = b.size();
    std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
    for (std::size_t i = 0; i <= n; ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= m; ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= n; ++i)
        for (std::size_t j = 1; j <= m; ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // The swap reaches back two rows and columns, hence i and j above 1: "ab" against "ba"
            // costs 1 here, not 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[n][m];
}

} // namespace

std::string closestName(const std::string& given, const std::vector<std::string>& known) {
    std::string best;
    std::size_t bestDistance = 0;
    bool tie = false;
    for (const std::string& name : known) {
        // The dashes of an option do not count towards its length.
        const std::string a = given.substr(std::min(given.find_first_not_of('-'), given.size()));
        // For a name of dashes only the search gives npos; min turns that into the size, so substr
        // returns "" and does not throw.
        const std::string b = name.substr(std::min(name.find_first_not_of('-'), name.size()));
        const std::size_t distance = editDistance(a, b);
        // Eight letters against nine allow 9 / 3 = 3 edits; one letter against one gives 0, raised
        // to 1.
        const std::size_t allowed = std::max<std::size_t>(1, std::max(a.size(), b.size()) / 3);
        if (distance == 0 || distance > allowed) continue;
        if (best.empty() || distance < bestDistance) {
            // A strictly closer name also clears a tie found among farther ones.
            best = name;
            bestDistance = distance;
            tie = false;
        } else if (distance == bestDistance) {
            tie = true;
        }
    }
    return tie ? std::string() : best;
}

std::string didYouMean(const std::string& given, const std::vector<std::string>& known) {
    const std::string name = closestName(given, known);
    return name.empty() ? std::string() : ": did you mean " + name + "?";
}

} // namespace orvenna
