#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "export/exporters.h"
#include "geometry/box3.h"
#include "geometry/quaternion.h"
#include "geometry/vec3.h"
#include "mesh/display_mesh.h"
#include "scene/shape_group.h"

namespace orvenna {

class BlobShape;
class CombineShape;
class MirrorShape;
class PlacedShape;
class Shape;

// The model every command works on: an ordered list of groups (never empty, one of them
// current), each with its history of stroke chains, and the display mesh assembled from
// them. Operations on something that does not exist do nothing; getters then answer
// their documented defaults.
class Scene {
public:
    // Starts with no group and an empty display mesh, then adds one empty group.
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // ---- groups
    // Deletes every group (newest first) and leaves one empty group, current.
    void reset();
    // Appends a new empty group and makes it current.
    void addGroup();
    // Deletes the current group with its strokes (newest first); the previous group
    // becomes current; an empty list gets a new group.
    void deleteGroup();
    void setGroupTransform(const Vec3& offset, float scale);
    void getGroupTransform(Vec3& offset, float& scale) const;
    std::int32_t groupCount() const { return static_cast<std::int32_t>(groups_.size()); }
    void selectGroup(std::int32_t index);
    std::int32_t currentGroupIndex() const { return currentGroup_; }
    std::int32_t totalShapeCount() const;

    // ---- history of the current group
    // Adds a stroke of at least three points drawn under orientation: a chain of blob,
    // placed, mirror, stroke node and history node inserted after the current entry.
    // Points with a non-finite coordinate are dropped first. A stroke whose preview
    // surface is empty changes nothing.
    void addStroke(const std::vector<Vec3>& points, const Quaternion& orientation);
    // Deletes the current entry and its chain, closing the gap in the history.
    void deleteCurrentShape();
    std::int32_t shapeCount() const;
    // The history nodes of the current group, oldest first.
    const std::vector<CombineShape*>& groupShapes() const;
    void selectShape(std::int32_t index);
    std::int32_t currentShapeIndex() const;
    std::int32_t combineMode() const;
    void setCombineMode(std::int32_t mode);
    std::int32_t resolution();
    void setResolution(std::int32_t cellsPerUnit);
    // Raises every group's last node to the final surface.
    void buildAll();
    bool isBuilt();
    // The group and 0-based history index of a stroke whose boxes contain point, or
    // -1 and -1.
    void findShapeAt(const Vec3& point, std::int32_t skipGroup, std::int32_t skipShape, std::int32_t firstGroup,
                     std::int32_t stopShape, std::int32_t& foundGroup, std::int32_t& foundShape);

    // ---- parameters of the current stroke (defaults without one)
    Quaternion strokeOrientation() const;
    void shapeColour(float& r, float& g, float& b) const;
    void setShapeColour(float r, float g, float b);
    double depthOffset() const;
    void setDepthOffset(double value);
    double depthScale() const;
    void setDepthScale(double value);
    double thickness() const;
    void setThickness(double value);
    double tiltX() const;
    void setTiltX(double value);
    double tiltY() const;
    void setTiltY(double value);
    bool mirrorEnabled() const;
    void setMirrorEnabled(bool on);
    float mirrorPlane() const;
    void setMirrorPlane(float value);
    std::int32_t mirrorAxis() const;
    void setMirrorAxis(std::int32_t axis);
    std::int32_t reliefWidth() const;
    std::int32_t reliefHeight() const;
    // values holds reliefWidth() * reliefHeight() floats, row by row.
    void setReliefValues(const float* values);
    // out receives reliefWidth() * reliefHeight() floats (nothing without a blob).
    void reliefImage(float* out) const;
    float frontRelief() const;
    void setFrontRelief(float value);
    float backRelief() const;
    void setBackRelief(float value);
    bool hasRelief() const;
    void replaceStroke(const std::vector<Vec3>& points);
    // The current stroke node's box in its group's frame (builds the preview); empty
    // without a current stroke.
    Box3 shapeBounds();
    void copyStroke(std::vector<Vec3>& out) const;
    void collectSpheres(bool allGroups, std::vector<Vec3>& centres, std::vector<float>& radii);

    // ---- display mesh, export, dump
    // The display mesh of the surfaces of every group (all groups true) or of the
    // current group only. It is gathered again only when something it is made from
    // may have changed since the last gathering: the scene's revision (see changed),
    // the flag, the current group, the list of groups, their last nodes and their
    // transforms. Otherwise the kept mesh is returned as it is, which is the mesh a
    // new gathering would give.
    const DisplayMesh& gatherMesh(bool allGroups);
    // The box of the latest gathered display mesh (does not gather).
    Box3 meshBounds() const;
    const DisplayMesh& displayMesh() const { return displayMesh_; }
    // An estimate of the memory the scene holds between commands: the surfaces of every
    // node (built or made for the preview), the history nodes' kept lookups, the placed
    // nodes' lattice caches, the blobs' spheres and relief rasters, and the display
    // mesh. The memory limit counts
    // it at the start of every command that charges memory.
    std::int64_t heldBytes() const noexcept;

    // ---- oracle (tests and benchmarks)
    // The plain form of gatherMesh: what its kept mesh and memo must equal bit for bit
    // (pinned by SceneGathering.KeptMeshIsThePlainGatheringAfterEveryOperationOfRandomSessions
    // and KeptMeshSession.EveryCommandOfTheHostScriptLeavesTheKeptMeshThePlainOne).
    // A gathering of its own into out, without the kept mesh and without the colour
    // lookup's memo (see SampleMemoScope). Leaves the display mesh alone.
    void gatherMeshPlain(bool allGroups, DisplayMesh& out);

    // The scene's revision: bumped by every operation that changes the scene and by
    // every build or invalidation of a node of its chains (the scene observes each
    // node it creates).
    std::uint64_t revision() const { return revision_; }
    // For the undo of a failed command, which puts nodes back without telling their
    // observers: moves the revision so that the next gathering starts afresh.
    void restoredAfterFailure() noexcept { changed(); }
    // Gathers all groups and writes their mesh in format with its options; false when
    // it failed, with *failure (when not null) naming why.
    bool exportMesh(MeshFormat format, const MeshExportOptions& options, const char** failure = nullptr);
    // Gathers all groups and writes the triangle dump; false when it failed.
    bool dumpMesh();

private:
    // What the kept display mesh was gathered from (gatherMesh compares it).
    struct GatheredGroup {
        const ShapeGroup* group = nullptr;
        const CombineShape* last = nullptr;
        Vec3 offset;
        float scale = 1.0f;
    };
    struct GatheredFrom {
        bool valid = false;
        std::uint64_t revision = 0;
        bool allGroups = false;
        std::int32_t currentGroup = 0;
        std::vector<GatheredGroup> groups;
    };

    // The one place where the revision moves.
    void changed() noexcept { ++revision_; }
    // The observer the scene registers with every node of its chains.
    static void nodeChanged(Shape* source, void* scene);
    // Whether the kept mesh is what a gathering with this flag would give now.
    bool keptMeshMatches(bool allGroups) const;
    // Every group's last node and transform as gatherMesh keeps them.
    std::vector<GatheredGroup> gatheredGroups() const;
    // Assembles the mesh of every group (or the current one) into out; with memo the
    // colour lookup memoises each node's samples of one vertex.
    void assembleMesh(bool allGroups, DisplayMesh& out, bool memo);

    ShapeGroup* group();
    const ShapeGroup* group() const;
    // The nodes reached from the current history entry of the current group, or null.
    CombineShape* currentHistoryNode() const;
    CombineShape* currentStrokeNode() const;
    PlacedShape* currentPlaced() const;
    MirrorShape* currentMirror() const;
    BlobShape* currentBlob() const;

    // Declared before the groups, so that it outlives the nodes that report to it
    // while they are destroyed.
    std::uint64_t revision_ = 0;
    std::int32_t currentGroup_ = 0;
    std::vector<std::unique_ptr<ShapeGroup>> groups_;
    DisplayMesh displayMesh_;
    GatheredFrom gathered_;
};

} // namespace orvenna
