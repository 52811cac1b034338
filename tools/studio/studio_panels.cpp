#include "studio_panels.h"

#include <GL/gl.h>
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "file_browser.h"
#include "render_styles.h"

namespace orvenna {

namespace {

constexpr int kMenuBarHeight = 20;
constexpr int kStatusHeight = 24;
constexpr int kLeftWidth = 320;
constexpr int kRightWidth = 290;
constexpr ImGuiWindowFlags kPanelFlags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                         ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoTitleBar;

const char* const kModeNames[] = {"union", "intersection", "subtract", "subtract-from"};
const char* const kModeLabels[] = {"union", "intersection", "subtract (carve it out)",
                                   "subtract from (it carved)"};
const char* const kViewNames[] = {"front", "back", "left", "right", "top", "bottom"};
const char* const kAxisNames[] = {"x", "y", "z"};

PanelEvent event(const std::string& action, const nlohmann::json& value = nullptr) {
    return PanelEvent{action, value, false};
}

bool textField(const char* label, std::string& text) {
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, "%s", text.c_str());
    const bool changed = ImGui::InputText(label, buffer, sizeof buffer);
    if (changed) text = buffer;
    return changed;
}

std::string lowerExtension(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

void swatch(const std::array<std::int32_t, 3>& c) {
    ImGui::ColorButton("##colour", ImVec4(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1.0f),
                       ImGuiColorEditFlags_NoTooltip | ImGuiColorEditFlags_NoPicker, ImVec2(14, 14));
}

} // namespace

StudioPanels::StudioPanels() = default;

StudioPanels::~StudioPanels() {
    if (reliefTexture_ != 0) glDeleteTextures(1, &reliefTexture_);
}

ViewRect StudioPanels::viewRectFor(int width, int height) {
    ViewRect r;
    r.x = kLeftWidth;
    r.y = kMenuBarHeight;
    r.width = std::max(1, width - kLeftWidth - kRightWidth);
    r.height = std::max(1, height - kMenuBarHeight - kStatusHeight);
    return r;
}

void StudioPanels::emitChange(std::vector<PanelEvent>& events, const std::string& action,
                              const nlohmann::json& value) {
    PanelEvent e = event(action, value);
    e.continues = activeAction_ == action;
    events.push_back(e);
}

void StudioPanels::noteActive(const std::string& action) {
    if (ImGui::IsItemActive())
        activeAction_ = action;
    else if (activeAction_ == action)
        activeAction_.clear();
}

void StudioPanels::chooseFile(FilePurpose purpose, const StudioState& state) {
    purpose_ = purpose;
    browserWanted_ = true;
    std::error_code ignored;
    folder_ =
        !state.config.lastFolder.empty() && std::filesystem::is_directory(state.config.lastFolder, ignored)
            ? state.config.lastFolder
            : std::filesystem::current_path(ignored).string();
    fileName_.clear();
    if (purpose == FilePurpose::SaveAs && !state.doc.path.empty())
        fileName_ = std::filesystem::path(state.doc.path).filename().string();
    if (purpose == FilePurpose::Export && !exportPath_.empty())
        fileName_ = std::filesystem::path(exportPath_).filename().string();
}

void StudioPanels::openExport(const StudioState& state) {
    exportWanted_ = true;
    if (exportPath_.empty()) {
        const std::string base =
            state.doc.path.empty() ? "model" : std::filesystem::path(state.doc.path).stem().string();
        exportPath_ =
            (std::filesystem::path(state.config.lastFolder.empty() ? "." : state.config.lastFolder) /
             (base + "." + exportFormats()[static_cast<std::size_t>(exportFormat_)].extension))
                .string();
    }
}

void StudioPanels::askToDiscard(const PanelEvent& pending) {
    pending_ = pending;
    discardWanted_ = true;
}

void StudioPanels::draw(const StudioState& state, std::vector<PanelEvent>& events) {
    const bool building = state.build.running;
    drawMenus(state, events);
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const float width = viewport->Size.x, height = viewport->Size.y;

    ImGui::SetNextWindowPos(ImVec2(0, kMenuBarHeight));
    ImGui::SetNextWindowSize(ImVec2(kLeftWidth, height - kMenuBarHeight - kStatusHeight));
    ImGui::Begin("Stroke", nullptr, kPanelFlags);
    ImGui::BeginDisabled(building);
    drawToolPanel(state, events);
    drawStrokePanel(state, events);
    ImGui::EndDisabled();
    ImGui::End();

    ImGui::SetNextWindowPos(ImVec2(width - kRightWidth, kMenuBarHeight));
    ImGui::SetNextWindowSize(ImVec2(kRightWidth, height - kMenuBarHeight - kStatusHeight));
    ImGui::Begin("History", nullptr, kPanelFlags);
    ImGui::BeginDisabled(building);
    drawHistoryPanel(state, events);
    ImGui::EndDisabled();
    drawBuildPanel(state, events);
    ImGui::End();

    ImGui::SetNextWindowPos(ImVec2(0, height - kStatusHeight));
    ImGui::SetNextWindowSize(ImVec2(width, kStatusHeight));
    ImGui::Begin("Status", nullptr, kPanelFlags | ImGuiWindowFlags_NoScrollbar);
    drawStatusLine(state);
    ImGui::End();

    drawFileBrowser(state, events);
    drawExportDialog(state, events);
    drawDiscardDialog(events);
    drawTraceDialog(state, events);
    drawMessages(state, events);
}

void StudioPanels::drawMenus(const StudioState& state, std::vector<PanelEvent>& events) {
    if (!ImGui::BeginMainMenuBar()) return;
    const bool building = state.build.running;
    if (ImGui::BeginMenu("File")) {
        ImGui::BeginDisabled(building);
        if (ImGui::MenuItem("New", "Ctrl+N")) events.push_back(event("file.new"));
        if (ImGui::MenuItem("Open...", "Ctrl+O")) chooseFile(FilePurpose::Open, state);
        if (ImGui::BeginMenu("Open recent", !state.config.recentFiles.empty())) {
            for (const std::string& path : state.config.recentFiles)
                if (ImGui::MenuItem(path.c_str())) events.push_back(event("file.open", path));
            ImGui::EndMenu();
        }
        if (ImGui::MenuItem("Save", "Ctrl+S")) events.push_back(event("file.save"));
        if (ImGui::MenuItem("Save as...", "Ctrl+Shift+S")) chooseFile(FilePurpose::SaveAs, state);
        if (ImGui::MenuItem("Export mesh...", "Ctrl+E")) openExport(state);
        if (ImGui::MenuItem("Save picture of the view...")) chooseFile(FilePurpose::Picture, state);
        ImGui::Separator();
        if (ImGui::MenuItem("Trace picture...")) chooseFile(FilePurpose::Trace, state);
        ImGui::EndDisabled();
        ImGui::Separator();
        if (ImGui::MenuItem("Quit", "Ctrl+Q")) events.push_back(event("quit"));
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("Edit")) {
        ImGui::BeginDisabled(building);
        const std::string undo = state.history.canUndo()
                                     ? std::string("Undo ") + describeEdit(state.history.nextUndo())
                                     : std::string("Undo");
        const std::string redo = state.history.canRedo()
                                     ? std::string("Redo ") + describeEdit(state.history.nextRedo())
                                     : std::string("Redo");
        if (ImGui::MenuItem(undo.c_str(), "Ctrl+Z", false, state.history.canUndo()))
            events.push_back(event("edit.undo"));
        if (ImGui::MenuItem(redo.c_str(), "Ctrl+Shift+Z", false, state.history.canRedo()))
            events.push_back(event("edit.redo"));
        if (ImGui::MenuItem("Delete stroke", "Delete", false, state.doc.currentStroke() != nullptr))
            events.push_back(event("edit.delete"));
        ImGui::EndDisabled();
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("View")) {
        ImGui::BeginDisabled(building);
        for (const char* name : kViewNames)
            if (ImGui::MenuItem(name)) events.push_back(event("view.named", name));
        if (ImGui::MenuItem("Fit to the model", "F")) events.push_back(event("view.fit"));
        ImGui::Separator();
        for (int k = 0; k < 5; ++k) {
            const std::string key = std::to_string(k + 1);
            if (ImGui::MenuItem(kRenderStyles[k].name, key.c_str(), state.look.style == k))
                events.push_back(event("view.style", k + 1));
        }
        if (ImGui::MenuItem("Grey", nullptr, state.look.grey))
            events.push_back(event("view.grey", !state.look.grey));
        if (ImGui::MenuItem("Unlit colours", nullptr, state.look.unlit))
            events.push_back(event("view.unlit", !state.look.unlit));
        ImGui::EndDisabled();
        ImGui::EndMenu();
    }
    ImGui::EndMainMenuBar();
}

void StudioPanels::drawToolPanel(const StudioState& state, std::vector<PanelEvent>& events) {
    ImGui::TextUnformatted("Left drag over the view:");
    if (ImGui::RadioButton("draw an outline", state.tool == Tool::Draw))
        events.push_back(event("tool", "draw"));
    ImGui::SameLine();
    if (ImGui::RadioButton("paint relief", state.tool == Tool::PaintRelief))
        events.push_back(event("tool", "relief"));
    if (state.tool == Tool::PaintRelief) {
        const ReliefBrush& b = state.brush;
        if (ImGui::RadioButton("dome", !b.flat)) events.push_back(event("brush.profile", "dome"));
        ImGui::SameLine();
        if (ImGui::RadioButton("flat", b.flat)) events.push_back(event("brush.profile", "flat"));
        ImGui::SameLine();
        bool erase = b.erase;
        if (ImGui::Checkbox("erase", &erase)) events.push_back(event("brush.erase", erase));
        float radius = static_cast<float>(b.radius);
        if (ImGui::SliderFloat("radius", &radius, 0.01f, 0.5f, "%.3f"))
            events.push_back(event("brush.radius", radius));
        float value = b.value;
        if (ImGui::SliderFloat("value", &value, 0.05f, 5.0f, "%.2f"))
            events.push_back(event("brush.value", value));
    }
    ImGui::TextDisabled("Right drag orbits, middle or Shift+right pans, the wheel zooms.");
    ImGui::Separator();
}

void StudioPanels::drawStrokePanel(const StudioState& state, std::vector<PanelEvent>& events) {
    const SketchStroke* s = state.doc.currentStroke();
    if (s == nullptr) {
        ImGui::TextUnformatted("No current stroke: draw one, or pick one in the history.");
        return;
    }
    ImGui::Text("Stroke %d of group %d", state.doc.stroke, state.doc.group + 1);
    int mode = static_cast<int>(s->mode);
    if (ImGui::Combo("mode", &mode, kModeLabels, 4)) events.push_back(event("stroke.mode", kModeNames[mode]));
    const auto colour = s->colour.value_or(std::array<std::int32_t, 3>{204, 204, 204});
    float rgb[3] = {colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f};
    if (ImGui::ColorEdit3("colour", rgb))
        emitChange(events, "stroke.colour",
                   {static_cast<int>(rgb[0] * 255.0f + 0.5f), static_cast<int>(rgb[1] * 255.0f + 0.5f),
                    static_cast<int>(rgb[2] * 255.0f + 0.5f)});
    noteActive("stroke.colour");

    const auto drag = [&](const char* label, const char* action, float value, float speed, float low,
                          float high) {
        if (ImGui::DragFloat(label, &value, speed, low, high, "%.3f")) emitChange(events, action, value);
        noteActive(action);
    };
    drag("depth offset", "stroke.depthOffset", s->depthOffset.value_or(0.0f), 0.005f, -5.0f, 5.0f);
    drag("depth scale", "stroke.depthScale", s->depthScale.value_or(1.0f), 0.01f, 0.05f, 10.0f);
    drag("tilt x", "stroke.tiltX", s->tiltX.value_or(0.0f), 0.01f, -5.0f, 5.0f);
    drag("tilt y", "stroke.tiltY", s->tiltY.value_or(0.0f), 0.01f, -5.0f, 5.0f);
    drag("thickness", "stroke.thickness", s->thickness.value_or(0.0f), 0.002f, 0.0f, 2.0f);

    const SketchMirror m = s->mirror.value_or(SketchMirror{false, 2, 0.0f});
    bool mirrored = m.enabled;
    if (ImGui::Checkbox("mirror", &mirrored)) events.push_back(event("stroke.mirror", mirrored));
    ImGui::SameLine();
    int axis = m.axis;
    ImGui::SetNextItemWidth(50);
    if (ImGui::Combo("axis", &axis, kAxisNames, 3))
        events.push_back(event("stroke.mirrorAxis", kAxisNames[axis]));
    drag("mirror plane", "stroke.mirrorPlane", m.plane, 0.005f, -5.0f, 5.0f);

    ImGui::Separator();
    const SketchRelief r = s->relief.value_or(SketchRelief{});
    drag("relief front", "relief.front", r.front.value_or(0.025f), 0.001f, -1.0f, 1.0f);
    drag("relief back", "relief.back", r.back.value_or(0.025f), 0.001f, -1.0f, 1.0f);
    ImGui::Text("%zu relief dabs painted", r.dabs.size());
    if (state.reliefWidth > 0 && state.reliefHeight > 0 && !state.reliefImage.empty()) {
        if (reliefVersion_ != state.reliefVersion) {
            // The raster as a grey picture: 0 mid-grey, the outline marks (2) white.
            std::vector<unsigned char> grey(state.reliefImage.size());
            for (std::size_t i = 0; i < grey.size(); ++i)
                grey[i] = static_cast<unsigned char>(
                    std::clamp(128.0f + state.reliefImage[i] * 60.0f, 0.0f, 255.0f));
            if (reliefTexture_ == 0) glGenTextures(1, &reliefTexture_);
            glBindTexture(GL_TEXTURE_2D, reliefTexture_);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, state.reliefWidth, state.reliefHeight, 0,
                         GL_LUMINANCE, GL_UNSIGNED_BYTE, grey.data());
            reliefVersion_ = state.reliefVersion;
        }
        const float side = 160.0f;
        const float w =
            state.reliefWidth >= state.reliefHeight ? side : side * state.reliefWidth / state.reliefHeight;
        const float h =
            state.reliefHeight >= state.reliefWidth ? side : side * state.reliefHeight / state.reliefWidth;
        // Row 0 of the raster lies at the smallest y: shown at the bottom.
        ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(reliefTexture_)), ImVec2(w, h),
                     ImVec2(0, 1), ImVec2(1, 0));
    }
}

void StudioPanels::drawHistoryPanel(const StudioState& state, std::vector<PanelEvent>& events) {
    const StudioDocument& doc = state.doc;
    ImGui::TextUnformatted("History of the group");
    ImGui::BeginChild("strokes", ImVec2(0, 220), true);
    if (ImGui::Selectable("(before the first stroke)", doc.stroke == 0))
        events.push_back(event("history.select", 0));
    const SketchGroup& group = doc.currentGroup();
    for (std::size_t i = 0; i < group.strokes.size(); ++i) {
        const SketchStroke& s = group.strokes[i];
        ImGui::PushID(static_cast<int>(i));
        swatch(s.colour.value_or(std::array<std::int32_t, 3>{204, 204, 204}));
        ImGui::SameLine();
        const std::string label = std::to_string(i + 1) + ". " + combineModeName(s.mode) +
                                  (s.mirror && s.mirror->enabled ? ", mirrored" : "") +
                                  (s.relief && !s.relief->dabs.empty() ? ", relief" : "");
        if (ImGui::Selectable(label.c_str(), doc.stroke == static_cast<std::int32_t>(i + 1)))
            events.push_back(event("history.select", static_cast<int>(i + 1)));
        ImGui::PopID();
    }
    ImGui::EndChild();
    ImGui::TextDisabled("A new stroke goes after the selected one.");
    if (ImGui::Button("Delete stroke") && doc.currentStroke() != nullptr)
        events.push_back(event("edit.delete"));
    ImGui::Separator();

    ImGui::TextUnformatted("Groups");
    for (std::size_t g = 0; g < doc.sketch.groups.size(); ++g) {
        const std::string label = "group " + std::to_string(g + 1) + " (" +
                                  std::to_string(doc.sketch.groups[g].strokes.size()) + " strokes)";
        if (ImGui::Selectable(label.c_str(), doc.group == static_cast<std::int32_t>(g)))
            events.push_back(event("group.select", static_cast<int>(g)));
    }
    if (ImGui::Button("Add group")) events.push_back(event("group.add"));
    ImGui::SameLine();
    if (ImGui::Button("Delete group")) events.push_back(event("group.delete"));
    const SketchGroup& current = doc.currentGroup();
    float offset[3] = {current.offset[0], current.offset[1], current.offset[2]};
    if (ImGui::DragFloat3("offset", offset, 0.01f))
        emitChange(events, "group.offset", {offset[0], offset[1], offset[2]});
    noteActive("group.offset");
    float scale = current.scale;
    if (ImGui::DragFloat("scale", &scale, 0.01f, 0.01f, 100.0f, "%.3f") && scale > 0.0f)
        emitChange(events, "group.scale", scale);
    noteActive("group.scale");
    ImGui::Separator();
}

void StudioPanels::drawBuildPanel(const StudioState& state, std::vector<PanelEvent>& events) {
    ImGui::TextUnformatted("Final surfaces");
    const BuildState& b = state.build;
    if (b.running) {
        char overlay[64];
        if (b.progress) {
            std::snprintf(overlay, sizeof overlay, "%.0f %% (%.1f s)", *b.progress * 100.0f, b.elapsed);
            ImGui::ProgressBar(*b.progress, ImVec2(-1, 0), overlay);
        } else {
            // The library does not report its progress: a bar that moves to and fro.
            const float t = static_cast<float>(b.elapsed);
            const float phase = t - static_cast<float>(static_cast<int>(t));
            std::snprintf(overlay, sizeof overlay, "building... %.1f s", b.elapsed);
            ImGui::ProgressBar(phase < 0.5f ? phase * 2.0f : 2.0f - phase * 2.0f, ImVec2(-1, 0), overlay);
        }
        if (b.canCancel) {
            ImGui::BeginDisabled(b.cancelRequested);
            if (ImGui::Button("Cancel the build")) events.push_back(event("build.cancel"));
            ImGui::EndDisabled();
        }
    } else {
        if (ImGui::Button(state.built ? "Built" : "Build final surfaces"))
            events.push_back(event("build.start"));
    }
    ImGui::BeginDisabled(b.running);
    bool autoBuild = state.config.autoBuild;
    if (ImGui::Checkbox("build after a pause of", &autoBuild))
        events.push_back(event("build.auto", autoBuild));
    ImGui::SameLine();
    float delay = static_cast<float>(state.config.autoBuildDelay);
    ImGui::SetNextItemWidth(70);
    if (ImGui::DragFloat("s", &delay, 0.1f, 0.1f, 60.0f, "%.1f"))
        events.push_back(event("build.delay", delay));
    int resolution = state.doc.sketch.resolution.value_or(40);
    ImGui::SetNextItemWidth(120);
    ImGui::InputInt("cells per unit", &resolution, 5, 20);
    if (ImGui::IsItemDeactivatedAfterEdit() || (ImGui::IsItemEdited() && !ImGui::IsItemActive()))
        events.push_back(event("build.resolution", std::clamp(resolution, 1, 1000)));
    ImGui::EndDisabled();
}

void StudioPanels::drawStatusLine(const StudioState& state) {
    std::string line;
    std::size_t strokes = 0;
    for (const SketchGroup& g : state.doc.sketch.groups)
        strokes += g.strokes.size();
    line += std::to_string(strokes) + (strokes == 1 ? " stroke" : " strokes");
    if (state.triangles) {
        line += ", " + std::to_string(*state.triangles) + " triangles";
        if (state.quads && *state.quads > 0) line += " and " + std::to_string(*state.quads) + " quads";
    }
    char text[96];
    if (state.lastStrokeSeconds) {
        std::snprintf(text, sizeof text, "   last stroke %.2f s", *state.lastStrokeSeconds);
        line += text;
    }
    if (state.lastBuildSeconds) {
        std::snprintf(text, sizeof text, "   last build %.2f s", *state.lastBuildSeconds);
        line += text;
    }
    line += state.built ? "   final surfaces" : "   previews";
    if (state.built && state.crossingPairs && *state.crossingPairs > 0)
        line += ", self-intersecting (" + std::to_string(*state.crossingPairs) +
                (*state.crossingPairs == 1 ? " pair)" : " pairs)");
    line += "   library: " + state.libraryState;
    if (state.hoverVertex) {
        std::snprintf(text, sizeof text, "   vertex (%.3f, %.3f, %.3f)", (*state.hoverVertex)[0],
                      (*state.hoverVertex)[1], (*state.hoverVertex)[2]);
        line += text;
    }
    if (state.doc.modified) line += "   (unsaved)";
    ImGui::TextUnformatted(line.c_str());
}

void StudioPanels::drawFileBrowser(const StudioState& state, std::vector<PanelEvent>& events) {
    static const char* const kTitles[] = {"Open a sketch", "Save the sketch as", "Export to",
                                          "Save a picture as", "Trace a picture"};
    const char* title = kTitles[static_cast<int>(purpose_)];
    if (browserWanted_) {
        ImGui::OpenPopup(title);
        browserWanted_ = false;
    }
    ImGui::SetNextWindowSize(ImVec2(560, 420), ImGuiCond_Appearing);
    if (!ImGui::BeginPopupModal(title)) return;
    std::vector<std::string> extensions;
    if (purpose_ == FilePurpose::Open || purpose_ == FilePurpose::SaveAs) extensions = {".json"};
    if (purpose_ == FilePurpose::Picture) extensions = {".png"};
    if (purpose_ == FilePurpose::Trace) extensions = {".png", ".jpg", ".jpeg"};
    if (purpose_ == FilePurpose::Export)
        extensions = {std::string(".") + exportFormats()[static_cast<std::size_t>(exportFormat_)].extension};
    std::string error;
    const std::vector<FolderEntry> entries = listFolder(folder_, extensions, error);
    textField("folder", folder_);
    if (ImGui::Button("Up")) folder_ = std::filesystem::path(folder_).parent_path().string();
    ImGui::BeginChild("entries", ImVec2(0, -60), true);
    if (!error.empty())
        ImGui::TextColored(ImVec4(0.8f, 0.2f, 0.2f, 1), "cannot read the folder: %s", error.c_str());
    for (const FolderEntry& entry : entries) {
        const std::string label = entry.folder ? entry.name + "/" : entry.name;
        if (ImGui::Selectable(label.c_str(), !entry.folder && entry.name == fileName_,
                              ImGuiSelectableFlags_AllowDoubleClick)) {
            if (entry.folder)
                folder_ = (std::filesystem::path(folder_) / entry.name).string();
            else
                fileName_ = entry.name;
        }
    }
    ImGui::EndChild();
    textField("file name", fileName_);
    const bool ok = ImGui::Button(purpose_ == FilePurpose::Open    ? "Open"
                                  : purpose_ == FilePurpose::Trace ? "Trace"
                                                                   : "Save");
    ImGui::SameLine();
    if (ImGui::Button("Cancel")) ImGui::CloseCurrentPopup();
    if (ok && !fileName_.empty()) {
        const std::string path = (std::filesystem::path(folder_) / fileName_).string();
        switch (purpose_) {
        case FilePurpose::Open:
            events.push_back(event("file.open", path));
            break;
        case FilePurpose::SaveAs:
            events.push_back(event("file.saveAs", withExtension(path, ".json")));
            break;
        case FilePurpose::Picture:
            events.push_back(event("file.picture", withExtension(path, ".png")));
            break;
        case FilePurpose::Trace:
            events.push_back(event("trace.picture", path));
            break;
        case FilePurpose::Export:
            exportPath_ = path;
            exportWanted_ = true;
            break;
        }
        ImGui::CloseCurrentPopup();
    }
    (void)state;
    ImGui::EndPopup();
}

void StudioPanels::drawExportDialog(const StudioState& state, std::vector<PanelEvent>& events) {
    if (exportWanted_) {
        ImGui::OpenPopup("Export the mesh");
        exportWanted_ = false;
    }
    ImGui::SetNextWindowSize(ImVec2(520, 0), ImGuiCond_Appearing);
    if (!ImGui::BeginPopupModal("Export the mesh")) return;
    const auto& formats = exportFormats();
    const ExportFormat& current = formats[static_cast<std::size_t>(exportFormat_)];
    std::string label = std::string(".") + current.extension + "  " + current.description;
    if (ImGui::BeginCombo("format", label.c_str())) {
        for (std::size_t k = 0; k < formats.size(); ++k) {
            const std::string item = std::string(".") + formats[k].extension + "  " + formats[k].description;
            if (ImGui::Selectable(item.c_str(), static_cast<int>(k) == exportFormat_)) {
                exportFormat_ = static_cast<int>(k);
                exportPath_ =
                    std::filesystem::path(exportPath_).replace_extension(formats[k].extension).string();
            }
        }
        ImGui::EndCombo();
    }
    ExportOptions& o = exportOptions_;
    for (const char* option : current.options) {
        const std::string name = option;
        if (name == "--normals") ImGui::Checkbox("vertex normals", &o.normals);
        if (name == "--colours") ImGui::Checkbox("vertex colours", &o.colours);
        if (name == "--binary") ImGui::Checkbox("binary", &o.binary);
        if (name == "--z-up") ImGui::Checkbox("z up", &o.zUp);
        if (name == "--on-plate") ImGui::Checkbox("on the build plate", &o.onPlate);
        if (name == "--name") textField("object name", o.name);
        if (name == "--comment") textField("comment", o.comment);
        if (name == "--author") textField("author", o.author);
        if (name == "--unit") {
            const auto& units = exportUnits();
            const char* shown = o.unit.empty() ? "millimeter" : o.unit.c_str();
            if (ImGui::BeginCombo("unit", shown)) {
                for (const char* unit : units)
                    if (ImGui::Selectable(unit, o.unit == unit)) o.unit = unit;
                ImGui::EndCombo();
            }
        }
    }
    textField("file", exportPath_);
    ImGui::SameLine();
    if (ImGui::Button("Browse...")) {
        ImGui::CloseCurrentPopup();
        chooseFile(FilePurpose::Export, state);
    }
    if (ImGui::Button("Export")) {
        const ExportFormat* byName = exportFormatFor(lowerExtension(exportPath_));
        const std::string path =
            byName ? exportPath_
                   : std::filesystem::path(exportPath_).replace_extension(current.extension).string();
        events.push_back(event("file.export", {{"path", path},
                                               {"normals", o.normals},
                                               {"colours", o.colours},
                                               {"binary", o.binary},
                                               {"zUp", o.zUp},
                                               {"onPlate", o.onPlate},
                                               {"name", o.name},
                                               {"comment", o.comment},
                                               {"author", o.author},
                                               {"unit", o.unit}}));
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel")) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

void StudioPanels::drawDiscardDialog(std::vector<PanelEvent>& events) {
    if (discardWanted_) {
        ImGui::OpenPopup("Unsaved changes");
        discardWanted_ = false;
    }
    if (!ImGui::BeginPopupModal("Unsaved changes", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    ImGui::TextUnformatted("The sketch has changes that are not saved.");
    PanelEvent confirmed = pending_;
    if (!confirmed.value.is_object()) confirmed.value = {{"path", confirmed.value}};
    confirmed.value["confirmed"] = true;
    if (ImGui::Button("Save first")) {
        events.push_back(event("file.save"));
        events.push_back(confirmed);
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    if (ImGui::Button("Discard them")) {
        events.push_back(confirmed);
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel")) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

void StudioPanels::drawTraceDialog(const StudioState& state, std::vector<PanelEvent>& events) {
    if (!state.trace) return;
    const PictureTrace& t = *state.trace;
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(kLeftWidth + 10.0f, viewport->Size.y - kStatusHeight - 10.0f),
                            ImGuiCond_Appearing, ImVec2(0.0f, 1.0f));
    ImGui::SetNextWindowSize(ImVec2(430, 0), ImGuiCond_Appearing);
    ImGui::Begin("Traced picture", nullptr, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize);
    ImGui::BeginDisabled(state.build.running);
    ImGui::TextWrapped("%s", t.path.c_str());
    // Every change traces the picture again with the settings as they are then.
    const auto settings = [&](std::optional<double> threshold, bool invert, bool holes) {
        nlohmann::json value = {{"invert", invert}, {"holes", holes}};
        value["threshold"] = threshold ? nlohmann::json(*threshold) : nlohmann::json(nullptr);
        events.push_back(event("trace.settings", value));
    };
    bool automatic = !t.threshold.has_value();
    if (ImGui::Checkbox("automatic threshold", &automatic))
        settings(automatic ? std::nullopt
                           : std::optional<double>(t.result.threshold > 0 ? t.result.threshold : 128.0),
                 t.invert, t.holes);
    ImGui::BeginDisabled(automatic);
    float level = static_cast<float>(t.threshold.value_or(t.result.threshold));
    if (ImGui::SliderFloat("threshold", &level, 0.0f, 255.0f, "%.1f")) settings(level, t.invert, t.holes);
    ImGui::EndDisabled();
    bool invert = t.invert;
    if (ImGui::Checkbox("invert (light is inside)", &invert)) settings(t.threshold, invert, t.holes);
    bool holes = t.holes;
    if (ImGui::Checkbox("carve the holes", &holes)) settings(t.threshold, t.invert, holes);
    if (!t.failure.empty()) {
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextColored(ImVec4(0.85f, 0.25f, 0.2f, 1.0f), "%s", t.failure.c_str());
        ImGui::PopTextWrapPos();
    } else {
        ImGui::Text("%d %s, %d %s (by %s, threshold %.1f)", t.result.regions,
                    t.result.regions == 1 ? "region" : "regions", t.result.holes,
                    t.result.holes == 1 ? "hole" : "holes", maskChannelName(t.result.channel),
                    t.result.threshold);
    }
    ImGui::TextDisabled("The outlines are shown over the view, as they will be added.");
    ImGui::BeginDisabled(t.result.outlines.empty());
    if (ImGui::Button("Add as strokes")) events.push_back(event("trace.accept"));
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (ImGui::Button("Cancel")) events.push_back(event("trace.cancel"));
    ImGui::EndDisabled();
    ImGui::End();
}

void StudioPanels::drawMessages(const StudioState& state, std::vector<PanelEvent>& events) {
    if (state.messages.empty() || ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId)) return;
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(viewport->Size.x * 0.5f, viewport->Size.y * 0.3f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(440, 0));
    ImGui::Begin("Message", nullptr,
                 ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                     ImGuiWindowFlags_AlwaysAutoResize);
    ImGui::TextWrapped("%s", state.messages.front().c_str());
    if (ImGui::Button("OK")) events.push_back(event("message.dismiss"));
    ImGui::End();
}

} // namespace orvenna
