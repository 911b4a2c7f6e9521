#include "engine/Gizmos.h"

namespace engine::Gizmos {

namespace {
Matrix4 g_matrix;
std::vector<WireSphere> g_spheres;
constexpr size_t MaxRecorded = 4096;  // nothing drains them in a run without a debug view
}  // namespace

const Matrix4& GetMatrix() {
    return g_matrix;
}
void SetMatrix(const Matrix4& matrix) {
    g_matrix = matrix;
}

void DrawWireSphere(Vector3 center, float radius) {
    if (g_spheres.size() >= MaxRecorded) g_spheres.erase(g_spheres.begin());
    g_spheres.push_back({g_matrix, center, radius});
}

std::vector<WireSphere> TakeWireSpheres() {
    std::vector<WireSphere> out;
    out.swap(g_spheres);
    return out;
}

}  // namespace engine::Gizmos
