/*
 * Builds closed meshes of known shape, colour and winding for export tests, and measures meshes.
 * The builders fill positions first, then faces, then a colour for every position, and call
 * computeNormals last. exportFixtures and fiveStrokeMesh combine their results through append and
 * transform. meshBounds and enclosedVolume derive figures from positions and faces that an
 * exported copy can be held against.
 */
#include "support/export_meshes.h"

#include <cmath>
#include <map>
#include <utility>

namespace orvenna::testing_support {

namespace {

void paint(DisplayMesh& mesh, Rgb colour) {
    mesh.red.assign(mesh.positions.size(), colour.r);
    mesh.green.assign(mesh.positions.size(), colour.g);
    mesh.blue.assign(mesh.positions.size(), colour.b);
}

} // namespace

DisplayMesh icosphere(int subdivisions, const Vec3& centre, double radius, Rgb colour) {
    const double t = (1.0 + std::sqrt(5.0)) / 2.0;
    std::vector<Vec3> unit = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                              {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    for (Vec3& p : unit) p = normalized(p);
    std::vector<Triangle> faces = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                   {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                   {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                   {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
    for (int level = 0; level < subdivisions; ++level) {
        // Lives for one level and makes the two faces beside an edge share one midpoint; with a
        // midpoint each, the surface would come apart along the edge.
        std::map<std::pair<int, int>, int> middles;
        const auto middle = [&](int a, int b) {
            // Neighbouring faces run along their common edge in opposite directions, {0, 11, 5}
            // from 5 to 0 and {0, 5, 1} from 0 to 5, so the key puts the smaller index first.
            const std::pair<int, int> key = a < b ? std::make_pair(a, b) : std::make_pair(b, a);
            const auto found = middles.find(key);
            if (found != middles.end()) return found->second;
            unit.push_back(normalized((unit[a] + unit[b]) * 0.5));
            const int index = static_cast<int>(unit.size()) - 1;
            middles.emplace(key, index);
            return index;
        };
        std::vector<Triangle> finer;
        for (const Triangle& f : faces) {
            const int ab = middle(f.a, f.b), bc = middle(f.b, f.c), ca = middle(f.c, f.a);
            // Three corner triangles and the middle one, all wound like their parent. Two levels
            // take 20 faces to 80 and then 320.
            finer.insert(finer.end(), {{f.a, ab, ca}, {f.b, bc, ab}, {f.c, ca, bc}, {ab, bc, ca}});
        }
        faces = std::move(finer);
    }
    DisplayMesh mesh;
    for (const Vec3& p : unit) mesh.positions.push_back(centre + p * radius);
    mesh.triangles = faces;
    paint(mesh, colour);
    computeNormals(mesh);
    return mesh;
}

// Needs at least 3 slices and 2 stacks; with 2 stacks there is a single ring, and both pole fans
// meet on it.
DisplayMesh uvEllipsoid(int slices, int stacks, const Vec3& centre, const Vec3& radii, Rgb colour) {
    const double pi = std::acos(-1.0);
    DisplayMesh mesh;
    mesh.positions.push_back(centre + Vec3(0, radii.y, 0)); // north pole, index 0
    for (int i = 1; i < stacks; ++i) {
        const double polar = pi * i / stacks;
        for (int j = 0; j < slices; ++j) {
            const double azimuth = 2 * pi * j / slices;
            // The minus on z makes the azimuth run counter-clockwise seen from +y, which the index
            // order of the faces below relies on.
            mesh.positions.push_back(centre + Vec3(radii.x * std::sin(polar) * std::cos(azimuth),
                                                   radii.y * std::cos(polar),
                                                   -radii.z * std::sin(polar) * std::sin(azimuth)));
        }
    }
    const int south = static_cast<int>(mesh.positions.size());
    mesh.positions.push_back(centre - Vec3(0, radii.y, 0));
    // Vertex 0 is the pole, hence the 1; the modulo closes the ring. With 40 slices ring(2, 40) is
    // 1 + 40 + 0 = 41, the same vertex as ring(2, 0).
    const auto ring = [slices](int i, int j) { return 1 + (i - 1) * slices + (j % slices); };
    for (int j = 0; j < slices; ++j) mesh.triangles.emplace_back(0, ring(1, j), ring(1, j + 1));
    for (int i = 1; i + 1 < stacks; ++i) {
        for (int j = 0; j < slices; ++j) {
            mesh.triangles.emplace_back(ring(i, j), ring(i + 1, j), ring(i + 1, j + 1));
            mesh.triangles.emplace_back(ring(i, j), ring(i + 1, j + 1), ring(i, j + 1));
        }
    }
    // The ring is walked backwards because this fan faces down.
    for (int j = 0; j < slices; ++j) mesh.triangles.emplace_back(south, ring(stacks - 1, j + 1), ring(stacks - 1, j));
    paint(mesh, colour);
    computeNormals(mesh);
    return mesh;
}

DisplayMesh quadBox(const Vec3& lo, const Vec3& hi) {
    //      7-------6        y
    //     /|      /|        |
    //    4-------5 |        +-- x
    //    | 3-----|-2       /
    //    |/      |/       z
    //    0-------1
    DisplayMesh mesh;
    // lo must be below hi on every axis; swapping them on one axis mirrors the box and turns its
    // faces inwards.
    mesh.positions = {{lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, lo.y, lo.z}, {lo.x, lo.y, lo.z},
                      {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z}};
    mesh.quads = {{0, 3, 2, 1},  // bottom, -y
                  {0, 1, 5, 4},  // front, +z
                  {1, 2, 6, 5},  // right, +x
                  {2, 3, 7, 6},  // back, -z
                  {3, 0, 4, 7}}; // left, -x
    mesh.triangles = {{4, 5, 6}, {4, 6, 7}}; // top, +y
    // Corners 0 to 3 are red, green, blue and yellow, and 4 to 7 repeat these in the same order.
    mesh.red = {255, 0, 0, 255, 255, 0, 0, 255};
    mesh.green = {0, 255, 0, 255, 0, 255, 0, 255};
    mesh.blue = {0, 0, 255, 0, 0, 0, 255, 0};
    computeNormals(mesh);
    return mesh;
}

std::vector<ExportFixture> exportFixtures() {
    std::vector<ExportFixture> fixtures;
    fixtures.push_back({"circle", icosphere(2, {0.1, 0.2, -0.05}, 0.5, {204, 51, 25}), 1});

    DisplayMesh strokes = icosphere(2, {-0.6, 0, 0}, 0.4, {255, 128, 0});
    strokes.append(icosphere(1, {0.6, 0.1, 0}, 0.3, {0, 128, 255}));
    fixtures.push_back({"two_strokes", strokes, 2});

    DisplayMesh groups = icosphere(2, {0, 0, 0}, 0.5, {200, 200, 200});
    transform(groups, {0.25, -0.5, 0.75}, 1.5f);
    DisplayMesh second = icosphere(1, {0, 0.5, 0}, 0.5, {10, 220, 30});
    transform(second, {-2, 1, 0}, 0.5f);
    groups.append(second);
    fixtures.push_back({"two_groups", groups, 2});

    fixtures.push_back({"quads", quadBox({-0.5, -0.25, -0.75}, {1.0, 0.5, 0.25}), 1});
    fixtures.push_back({"empty", DisplayMesh(), 0});
    return fixtures;
}

DisplayMesh fiveStrokeMesh() {
    DisplayMesh mesh;
    for (int k = 0; k < 5; ++k) {
        const double angle = 0.6 * k;
        // 50 rings of 40 points give 40 * 2 * 50 = 4,000 triangles. Centres advance by 0.15 in x
        // against an x radius near 0.6, so neighbours overlap.
        mesh.append(uvEllipsoid(40, 51, {0.15 * k - 0.3, 0.05 * k, 0.02 * k},
                                {0.6 + 0.05 * std::cos(angle), 0.2, 0.15 + 0.02 * k},
                                {40 * k + 60, 200 - 30 * k, 120}));
    }
    return mesh;
}

Box3 meshBounds(const DisplayMesh& mesh, bool turned) {
    Box3 box;
    // The turn negates z, which swaps its limits: z from -0.75 to 0.25 becomes y from -0.25 to
    // 0.75.
    for (const Vec3& p : mesh.positions) box.addPoint(turned ? Vec3(p.x, -p.z, p.y) : p);
    return box;
}

double enclosedVolume(const DisplayMesh& mesh) {
    double sixTimes = 0;
    const auto add = [&](int a, int b, int c) {
        // Six times the signed volume of the tetrahedron between this triangle and the origin.
        // Over a closed surface the parts outside cancel wherever the origin lies; the "quads"
        // fixture sums to 6.75, which gives 1.5 * 0.75 * 1 = 1.125.
        sixTimes += dot(mesh.positions[a], cross(mesh.positions[b], mesh.positions[c]));
    };
    for (const Triangle& t : mesh.triangles) add(t.a, t.b, t.c);
    for (const Quad& q : mesh.quads) {
        add(q[0], q[1], q[2]);
        add(q[0], q[2], q[3]);
    }
    return sixTimes / 6.0;
}

} // namespace orvenna::testing_support
