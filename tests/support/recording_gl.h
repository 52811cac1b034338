#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "render/gl_api.h"

namespace orvenna::testing_support {

// While it lives, the renderer's OpenGL calls go to a recording table instead of the
// system OpenGL. Each call is logged as text, "glColor3f(1, 0.200000003, 0)":
// enumerations by their GL name, floats printed by glNumber, glMaterialfv with the
// four values of a colour property or the one of GL_SHININESS. Alongside, it tracks
// the state the calls leave behind. One recorder at a time; destruction reinstalls
// the table that was active before.
class RecordingGl {
public:
    RecordingGl();
    ~RecordingGl();
    RecordingGl(const RecordingGl&) = delete;
    RecordingGl& operator=(const RecordingGl&) = delete;

    const std::vector<std::string>& calls() const { return calls_; }
    // Forgets the calls and the tracked state.
    void clear();

    // The last glEnable (true) or glDisable (false) of cap, if any.
    std::optional<bool> enabled(GLenum cap) const;
    // The last polygon mode set for GL_FRONT or GL_BACK (GL_FRONT_AND_BACK sets both).
    std::optional<GLenum> polygonMode(GLenum face) const;
    std::optional<GLenum> depthFunc() const { return depthFunc_; }
    std::optional<GLenum> cullFace() const { return cullFace_; }
    std::optional<float> lineWidth() const { return lineWidth_; }
    // Whether a glBegin is still waiting for its glEnd. (A nested glBegin or a stray
    // glEnd is logged as a call starting with "!!".)
    bool insideBegin() const { return insideBegin_; }

    // Used by the recording functions.
    static RecordingGl& current();
    void log(std::string call) { calls_.push_back(std::move(call)); }
    std::map<GLenum, bool> enables_;
    std::map<GLenum, GLenum> polygonModes_;
    std::optional<GLenum> depthFunc_;
    std::optional<GLenum> cullFace_;
    std::optional<float> lineWidth_;
    bool insideBegin_ = false;

private:
    std::vector<std::string> calls_;
    const GlApi* previous_ = nullptr;
};

// A float as the recorder prints it (%.9g: every float distinct).
std::string glNumber(float v);
// The GL name of an enumeration the renderer uses, else its hexadecimal value.
std::string glEnumName(GLenum value);

} // namespace orvenna::testing_support
