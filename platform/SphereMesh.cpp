/*
 * Builds an (axes+1) × (height+1) grid of vertices over latitude and longitude, then joins each
 * grid cell into two triangles to form the sphere the header describes.
 */
#include "platform/SphereMesh.h"

#include <algorithm>
#include <cmath>

TSphereMesh MakeSphereMesh(int axes, int height) {
    // Values below these minimums cannot enclose a solid, so they are raised.
    axes = std::max(axes, 3);
    height = std::max(height, 2);
    constexpr double Pi = 3.14159265358979323846;
    TSphereMesh mesh;
    mesh.Vertices.reserve(size_t(axes + 1) * size_t(height + 1));
    for (int j = 0; j <= height; ++j) {
        const double v = double(j) / height;
        const double lat = Pi / 2 - v * Pi;
        // i reaches axes: the last column repeats the first column's position with u = 1, so the
        // texture does not wrap back to 0 across the seam.
        for (int i = 0; i <= axes; ++i) {
            const double u = double(i) / axes;
            const double lon = u * 2 * Pi - Pi;
            const double a = lon - Pi / 2; // longitude 90 E at the front
            const double nx = std::cos(lat) * std::sin(a);
            const double ny = -std::sin(lat);
            const double nz = -std::cos(lat) * std::cos(a);
            TSphereVertex vert{{float(nx * 0.5), float(ny * 0.5), float(nz * 0.5)},
                               {float(nx), float(ny), float(nz)},
                               {float(u), float(v)}};
            mesh.Vertices.push_back(vert);
        }
    }
    const std::uint32_t row = std::uint32_t(axes + 1);
    for (int j = 0; j < height; ++j) {
        for (int i = 0; i < axes; ++i) {
            const std::uint32_t a = std::uint32_t(j) * row + std::uint32_t(i);
            const std::uint32_t b = a + row;
            // For axes 4, cell (0,0) has a = 0 and b = 5, giving triangles 0,5,1 and 1,5,6.
            mesh.Indices.insert(mesh.Indices.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
    }
    return mesh;
}
