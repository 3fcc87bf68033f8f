#pragma once
// Vertex data of a unit-diameter sphere, made by a pure function so it can be
// tested without a GL context.
#include <cstdint>
#include <vector>

struct TSphereVertex {
    float Position[3];
    float Normal[3];
    float TexCoord[2];
};

struct TSphereMesh {
    std::vector<TSphereVertex> Vertices;
    std::vector<std::uint32_t> Indices; // triangles
};

// axes: segments around the vertical axis; height: segments from pole to pole.
// Texture u runs with longitude (-180 at u = 0, east increasing), v = 0 at the
// north pole. At rest, longitude 90 E faces the viewer (-Z), east lies to +X
// and north to -Y.
TSphereMesh MakeSphereMesh(int axes, int height);
