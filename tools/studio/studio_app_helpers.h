#pragma once

// Small helpers shared by the files of StudioApp (studio_app*.cpp): reading the
// values of panel events, and the clock the studio times its work with.
#include <cctype>
#include <chrono>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace orvenna {

using Clock = std::chrono::steady_clock;

inline double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

inline std::string lowerExtension(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

inline std::string textOf(const nlohmann::json& value, const char* field) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_object() && value.contains(field) && value[field].is_string())
        return value[field].get<std::string>();
    return {};
}

inline bool confirmedIn(const nlohmann::json& value) {
    return value.is_object() && value.value("confirmed", false);
}

inline float numberOf(const nlohmann::json& value, float fallback) {
    return value.is_number() ? value.get<float>() : fallback;
}

} // namespace orvenna
