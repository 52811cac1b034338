#pragma once

#include <string>

#include "export/zip_archive.h"
#include "mesh/display_mesh.h"

namespace orvenna {

// True for the units a 3MF model may name: "micron", "millimeter", "centimeter",
// "inch", "foot" and "meter" (exactly so).
bool isThreeMfUnit(const std::string& unit);

// The 3D model part (3D/3dmodel.model) of a 3MF package for the mesh turned to z-up
// ((x, y, z) -> (x, -z, y)): one mesh object of every triangle and of every quad split
// (0, 1, 2), (0, 2, 3), and one build item. With withColours and a coloured mesh, a
// colour group of the materials extension holds the distinct vertex colours and every
// triangle names the colours of its corners (p1, p2, p3). With onBuildPlate the model
// is moved so that its lowest point lies at z = 0 and its box is centred on x = y = 0.
// unit must pass isThreeMfUnit. A mesh without faces gives a model with no object.
std::string threeMfModelText(const DisplayMesh& mesh, bool withColours, bool onBuildPlate, const std::string& unit);

// The whole 3MF package: a zip archive of stored entries holding the content types,
// the package relationships and the model part above, stamped with time. unit may be
// empty (millimeter). Returns false (out empty) for any other unit that fails
// isThreeMfUnit, or when the archive would reach 4 GiB.
bool threeMfPackage(const DisplayMesh& mesh, bool withColours, bool onBuildPlate, const std::string& unit,
                    const ZipTimestamp& time, std::string& out);

} // namespace orvenna
