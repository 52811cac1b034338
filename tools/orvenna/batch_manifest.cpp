/*
 * Writes the records of a batch's manifest and reads them back, one JSON object a line. The two
 * functions must agree on keys and value types: readFinishedResults drops a record that lacks a
 * key or holds another type, without a message.
 */
#include "batch_manifest.h"

#include <fstream>

#include <nlohmann/json.hpp>

namespace orvenna {

std::string manifestLine(const BatchResult& result) {
    nlohmann::ordered_json line;
    line["input"] = result.input;
    line["output"] = result.output;
    line["vertices"] = result.vertices;
    line["triangles"] = result.triangles;
    line["closed"] = result.closed;
    line["seconds"] = result.seconds;
    // The key is written even without an error, because readFinishedResults takes an explicit
    // null, not a missing key, as success.
    line["error"] = result.error ? nlohmann::ordered_json(*result.error) : nlohmann::ordered_json(nullptr);
    // Invalid UTF-8 in a file name is replaced rather than refused.
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::vector<BatchResult> readFinishedResults(const std::string& manifestPath) {
    std::vector<BatchResult> finished;
    // A manifest that cannot be opened makes the first getline fail, so the result is empty rather
    // than an error.
    std::ifstream in(manifestPath);
    std::string text;
    while (std::getline(in, text)) {
        // With exceptions turned off, malformed text yields a discarded value, which is_object
        // then rejects.
        const nlohmann::json line = nlohmann::json::parse(text, nullptr, false);
        if (!line.is_object()) continue;
        const auto input = line.find("input"), output = line.find("output"), error = line.find("error");
        const auto vertices = line.find("vertices"), triangles = line.find("triangles");
        const auto closed = line.find("closed"), seconds = line.find("seconds");
        // Counts must be JSON integers, so 3.0 is refused, while seconds may be either kind of
        // number.
        if (input == line.end() || !input->is_string() || output == line.end() || !output->is_string() ||
            error == line.end() || !error->is_null() || vertices == line.end() ||
            !vertices->is_number_integer() || triangles == line.end() || !triangles->is_number_integer() ||
            closed == line.end() || !closed->is_boolean() || seconds == line.end() || !seconds->is_number())
            continue;
        BatchResult result;
        result.input = input->get<std::string>();
        result.output = output->get<std::string>();
        result.vertices = vertices->get<std::int64_t>();
        result.triangles = triangles->get<std::int64_t>();
        result.closed = closed->get<bool>();
        result.seconds = seconds->get<double>();
        finished.push_back(result);
    }
    return finished;
}

} // namespace orvenna
