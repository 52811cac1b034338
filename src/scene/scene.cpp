#include "scene/scene.h"

namespace orvenna {

Scene::Scene() { addGroup(); }

void Scene::addGroup() {
    groups_.push_back(std::make_unique<ShapeGroup>());
    currentGroup_ = static_cast<std::int32_t>(groups_.size()) - 1;
}

DisplayMesh& Scene::gatherMesh(bool allGroups) {
    displayMesh_.clear();
    return displayMesh_;
}

} // namespace orvenna
