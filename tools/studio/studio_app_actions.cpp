// StudioApp: the actions of the panels, menus and keys, by group.
#include "studio_app.h"

#include <algorithm>

#include "scene_editor.h"
#include "studio_actions.h"
#include "studio_app_helpers.h"

namespace orvenna {

bool StudioApp::confirmedOrAsk(const PanelEvent& e) {
    // During a replay no question is put, since nobody is there to answer it. Otherwise the whole
    // event goes to the panels with the question, and the false returned here tells the caller to
    // leave the document alone for now.
    if (!state_.doc.modified || state_.replaying || confirmedIn(e.value)) return true;
    panels_.askToDiscard(e);
    return false;
}

// The order of the tests matters. Dismissing a message, quitting, help and cancelling a build are
// decided before the queue test, so they are handled even while a job runs; everything after that
// test finds the library free or does not need it.
void StudioApp::handlePanel(const PanelEvent& e) {
    // An unknown name gives an empty optional, which equals none of the ids compared below and so
    // reaches the message at the !a test, before a is dereferenced.
    const std::optional<ActionId> a = findAction(e.action);
    if (a == ActionId::MessageDismiss) {
        if (!state_.messages.empty()) state_.messages.erase(state_.messages.begin());
        return;
    }
    if (a == ActionId::Quit) {
        // A running final build does not hold up quitting, but other work does. The lambda copies
        // the event, because it runs after this call has returned.
        if (libraryBusy() && !building()) {
            // After the changes under way: they may leave unsaved changes to ask about.
            whenLibraryFree([this, e] { handlePanel(e); });
            return;
        }
        if (confirmedOrAsk(e)) quitting_ = true;
        return;
    }
    if (a == ActionId::Help) {
        // A boolean sets the help's state; anything else toggles it.
        state_.helpShown = e.value.is_boolean() ? e.value.get<bool>() : !state_.helpShown;
        return;
    }
    if (a == ActionId::BuildCancel) {
        cancelBuild(); // never queued: it stops the build running or waiting
        return;
    }
    if (!a) {
        message("Unknown action \"" + e.action + "\".");
        return;
    }
    if (libraryBusy() && actionNeedsLibrary(*a)) {
        // Applied in order once the library is free: nothing is lost.
        whenLibraryFree([this, e] { handlePanel(e); }, *a);
        return;
    }
    // Each handler below may call the library directly if its action needs it, because such
    // actions were queued above while it was busy.
    switch (actionGroup(*a)) {
    case ActionGroup::Window:
        return; // taken above
    case ActionGroup::File:
        return handleFileAction(*a, e);
    case ActionGroup::View:
        return handleViewAction(*a, e);
    case ActionGroup::Stroke:
        return handleStrokeAction(*a, e);
    case ActionGroup::Group:
        return handleGroupAction(*a, e);
    case ActionGroup::Build:
        return handleBuildAction(*a, e);
    }
}

void StudioApp::handleFileAction(ActionId a, const PanelEvent& e) {
    const nlohmann::json& v = e.value;
    if (a == ActionId::FileNew) {
        if (confirmedOrAsk(e)) newDocument();
    } else if (a == ActionId::FileOpen) {
        // The file is chosen first and the question about unsaved changes comes once a path is
        // known.
        if (textOf(v, "path").empty())
            panels_.chooseFile(FilePurpose::Open, state_);
        else if (confirmedOrAsk(e))
            openDocument(textOf(v, "path"));
    } else if (a == ActionId::FileSave || a == ActionId::FileSaveAs) {
        // Only Save falls back on the document's own path. Save As without a path leaves it empty
        // and so opens the dialog, as does Save for a sketch that has no path yet.
        const std::string path =
            a == ActionId::FileSave && textOf(v, "path").empty() ? state_.doc.path : textOf(v, "path");
        if (path.empty())
            panels_.chooseFile(FilePurpose::SaveAs, state_);
        else
            saveDocument(path);
    } else if (a == ActionId::FileExport) {
        exportMesh(v);
    } else if (a == ActionId::FilePicture) {
        const std::string path = textOf(v, "path");
        // Only queued here; frame writes it. The true asks for the view without the panels.
        if (!path.empty()) screenshots_.push_back({path, true});
    } else if (a == ActionId::TracePicture) {
        if (textOf(v, "path").empty())
            panels_.chooseFile(FilePurpose::Trace, state_);
        else
            tracePicture(textOf(v, "path"));
    } else if (a == ActionId::TraceSettings) {
        changeTraceSettings(v);
    } else if (a == ActionId::TraceAccept) {
        addTracedPicture();
    } else if (a == ActionId::TraceCancel) {
        state_.trace.reset();
    }
}

void StudioApp::handleViewAction(ActionId a, const PanelEvent& e) {
    const nlohmann::json& v = e.value;
    if (a == ActionId::ViewNamed) {
        if (!state_.camera.lookFrom(textOf(v, "name").c_str()))
            message("Unknown view \"" + textOf(v, "name") + "\".");
        hoverDirty_ = true;
    } else if (a == ActionId::ViewFit) {
        // Fits the box read back last, which is why this view action waits for the library: edits
        // queued before it must be in that box first.
        state_.camera.fit(readout_.bounds, viewRect());
    } else if (a == ActionId::ViewStyle) {
        // The event counts styles from 1 and the look from 0, so 5 is stored as 4; 0 or 6 is
        // ignored.
        if (v.is_number_integer() && v.get<int>() >= 1 && v.get<int>() <= 5)
            state_.look.style = v.get<int>() - 1;
    } else if (a == ActionId::ViewGrey) {
        state_.look.grey = v.is_boolean() && v.get<bool>();
    } else if (a == ActionId::ViewUnlit) {
        state_.look.unlit = v.is_boolean() && v.get<bool>();
    } else if (a == ActionId::ViewGrid || a == ActionId::ViewAxes || a == ActionId::ViewHints) {
        // The reference picks the one setting to change, so a single assignment and save serve all
        // three. A value that is not a boolean switches it off.
        bool& shown = a == ActionId::ViewGrid   ? state_.config.showGrid
                      : a == ActionId::ViewAxes ? state_.config.showAxes
                                                : state_.config.showHints;
        shown = v.is_boolean() && v.get<bool>();
        saveConfig();
    } else if (a == ActionId::ViewNavigation) {
        const std::string scheme = textOf(v, "navigation");
        // Tested before it is stored, so an unknown scheme never reaches the saved settings.
        if (scheme != "studio" && scheme != "modeller") {
            message("Unknown navigation \"" + scheme + "\" (known: studio, modeller).");
            return;
        }
        state_.config.navigation = scheme;
        saveConfig();
    } else if (a == ActionId::Tool) {
        // Any text but "relief" selects drawing.
        state_.tool = textOf(v, "tool") == "relief" ? Tool::PaintRelief : Tool::Draw;
    } else if (a == ActionId::BrushProfile) {
        state_.brush.flat = textOf(v, "profile") == "flat";
    } else if (a == ActionId::BrushRadius) {
        // Kept within 0.005 to 2.0: a radius of 5 becomes 2.0 and 0 becomes 0.005.
        state_.brush.radius = std::clamp(static_cast<double>(numberOf(v, 0.1f)), 0.005, 2.0);
    } else if (a == ActionId::BrushValue) {
        state_.brush.value = numberOf(v, state_.brush.value);
    } else if (a == ActionId::BrushErase) {
        state_.brush.erase = v.is_boolean() && v.get<bool>();
    }
}

void StudioApp::handleStrokeAction(ActionId a, const PanelEvent& e) {
    const nlohmann::json& v = e.value;
    if (a == ActionId::EditUndo) {
        undo();
    } else if (a == ActionId::EditRedo) {
        redo();
    } else if (a == ActionId::EditDelete) {
        // Without a current stroke nothing happens. The edit takes an index one below doc.stroke,
        // so stroke 3 is deleted at index 2.
        if (const SketchStroke* s = state_.doc.currentStroke())
            perform(DeleteStrokeEdit{state_.doc.group, state_.doc.stroke - 1, *s}, false);
    } else if (a == ActionId::HistorySelect) {
        // A selection is not an edit: it bypasses perform and calls the library on this thread.
        // The dirty flag then has the derived state refreshed.
        if (v.is_number_integer()) selectStroke(api(), state_.doc, state_.doc.group, v.get<int>());
        derivedDirty_ = true;
    } else {
        changeCurrentStroke(e);
    }
}

void StudioApp::handleGroupAction(ActionId a, const PanelEvent& e) {
    const nlohmann::json& v = e.value;
    if (a == ActionId::GroupAdd) {
        // The index equals the present number of groups, so the new group goes at the end: with
        // two groups it gets index 2.
        const auto n = static_cast<std::int32_t>(state_.doc.sketch.groups.size());
        perform(AddGroupEdit{n, SketchGroup{}, false}, false);
    } else if (a == ActionId::GroupSelect) {
        if (v.is_number_integer()) selectGroup(api(), state_.doc, v.get<int>());
        derivedDirty_ = true;
    } else if (a == ActionId::GroupDelete) {
        // The last argument tells the edit that this is the only group left.
        perform(DeleteGroupEdit{state_.doc.group, state_.doc.currentGroup(),
                                state_.doc.sketch.groups.size() == 1},
                false);
    } else if (a == ActionId::GroupOffset || a == ActionId::GroupScale) {
        const SketchGroup& g = state_.doc.currentGroup();
        // Before and after both start from the group's present values, so each action alters just
        // its own half, and a value that fails its test below leaves the transform as it was.
        GroupTransformEdit edit{state_.doc.group, g.offset, g.offset, g.scale, g.scale};
        if (a == ActionId::GroupOffset && v.is_array() && v.size() == 3)
            edit.offsetAfter = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
        // A scale of zero or less is not taken over.
        if (a == ActionId::GroupScale && numberOf(v, 0.0f) > 0.0f) edit.scaleAfter = numberOf(v, 1.0f);
        // Events that continue a gesture ask perform to merge them with the last edit, so that one
        // drag need not leave a long row of edits.
        perform(edit, e.continues);
    }
}

void StudioApp::handleBuildAction(ActionId a, const PanelEvent& e) {
    const nlohmann::json& v = e.value;
    if (a == ActionId::BuildStart) {
        // At once (the library is free here), so that a cancel queued behind it finds it running.
        if (derivedDirty_) refreshDerivedState();
        startBuild();
    } else if (a == ActionId::BuildAuto) {
        state_.config.autoBuild = v.is_boolean() && v.get<bool>();
        saveConfig();
    } else if (a == ActionId::BuildDelay) {
        // Limited to 0.1 to 60, so a delay of 0 is saved as 0.1.
        state_.config.autoBuildDelay = std::clamp(static_cast<double>(numberOf(v, 2.0f)), 0.1, 60.0);
        saveConfig();
    } else if (a == ActionId::BuildResolution) {
        // Values that are not integers from 1 to 1000 are dropped without a message.
        if (!v.is_number_integer() || v.get<int>() < 1 || v.get<int>() > 1000) return;
        // Choosing 40 while the sketch has no resolution keeps it unset, so the comparison below
        // finds no change. If the sketch holds 80, choosing 40 stores 40 explicitly.
        const std::optional<std::int32_t> after = v.get<int>() == 40 && !state_.doc.sketch.resolution
                                                      ? std::nullopt
                                                      : std::optional<std::int32_t>(v.get<int>());
        // Choosing the value already held starts no work on the library.
        if (after != state_.doc.sketch.resolution)
            perform(ResolutionEdit{state_.doc.sketch.resolution, after}, false);
    }
}

} // namespace orvenna
