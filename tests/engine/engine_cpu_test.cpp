/*
 * Checks engine code that draws nothing: the translation of engine enum values to GL constants,
 * the torus and box mesh builders, normal and scaling operations on mesh data, grouping faces by
 * material, and a node's auto-spin. The enum tests reach ovToGl in two ways, by a kind plus a raw
 * number and by the typed names, and both expect an unknown value to be refused with the output
 * left untouched. The mesh tests share expectOutwardWinding, which reads the index list three
 * entries at a time. Materials are created in the shared material manager, so they stay in place
 * for later tests in the process.
 */
#include "engine/orvane.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <type_traits>

using namespace Orvane_nsp;

// The kind chooses the table, so one number maps differently per kind: 2 is GL_ALPHA_TEST as a
// renderer state, GL_FRONT_AND_BACK as a face type, GL_FILL as a polygon mode and GL_SRC_ALPHA as
// a blending factor.
TEST(EngineEnums, OneTableTranslatesTheNumbersCallersPass)
{
    struct Case {
        ovEnumKind kind;
        int number;
        unsigned gl;
    };
    const Case cases[] = {
        {ovEnumKind::RendererState, 1, GL_CULL_FACE},   {ovEnumKind::RendererState, 2, GL_ALPHA_TEST},
        {ovEnumKind::RendererState, 8, GL_TEXTURE_2D},  {ovEnumKind::RendererState, 17, GL_LIGHTING},
        {ovEnumKind::RendererState, 21, GL_BLEND},      {ovEnumKind::RendererState, 40, 0x809D},
        {ovEnumKind::FaceType, 0, GL_FRONT},            {ovEnumKind::FaceType, 2, GL_FRONT_AND_BACK},
        {ovEnumKind::PolygonMode, 2, GL_FILL},          {ovEnumKind::BlendingFactor, 1, GL_ONE},
        {ovEnumKind::BlendingFactor, 2, GL_SRC_ALPHA},  {ovEnumKind::BlendingFactor, 5, GL_ONE_MINUS_SRC_ALPHA},
        {ovEnumKind::BlendingFactor, 8, 0x8003},        {ovEnumKind::BlendingFactor, 9, 0x8004},
        {ovEnumKind::BlendingFactor, 0, GL_ZERO},       {ovEnumKind::AddressingMode, 1, GL_REPEAT},
        {ovEnumKind::FilteringMode, 1, GL_LINEAR},      {ovEnumKind::PixelFormat, 2, GL_RGBA},
    };
    for (const Case& c : cases) {
        // Starting from a value no case expects shows that the call wrote the output, rather than
        // a stale value happening to match.
        unsigned value = 12345;
        EXPECT_TRUE(ovToGl(c.kind, c.number, &value)) << c.number;
        EXPECT_EQ(value, c.gl) << c.number;
    }
    // 999 lies beyond the renderer-state table and -1 below the blending one; both calls must
    // leave 7 where it was.
    unsigned untouched = 7;
    EXPECT_FALSE(ovToGl(ovEnumKind::RendererState, 999, &untouched));
    EXPECT_FALSE(ovToGl(ovEnumKind::BlendingFactor, -1, &untouched));
    EXPECT_EQ(untouched, 7u);
}

// Scene code passes the names: each name reaches the GL value it stands for,
// so a renumbered name or a moved table entry would show here.
TEST(EngineEnums, NamesReachTheGlValuesTheyStandFor)
{
    struct Named {
        const char* name;
        std::function<bool(unsigned*)> toGl;
        unsigned gl;
    };
    // Wraps each typed value in a callable taking the output pointer, so names of different enum
    // types fit in one array while each still picks the ovToGl overload for its own type.
    const auto of = [](auto value) { return [value](unsigned* gl) { return ovToGl(value, gl); }; };
    const Named named[] = {
        {"CullFace", of(OV_RENDERER_STATE::CullFace), GL_CULL_FACE},
        {"AlphaTest", of(OV_RENDERER_STATE::AlphaTest), GL_ALPHA_TEST},
        {"Texture2D", of(OV_RENDERER_STATE::Texture2D), GL_TEXTURE_2D},
        {"Lighting", of(OV_RENDERER_STATE::Lighting), GL_LIGHTING},
        {"Blending", of(OV_RENDERER_STATE::Blending), GL_BLEND},
        {"Multisample", of(OV_RENDERER_STATE::Multisample), 0x809D}, // GL_MULTISAMPLE
        {"Front", of(OV_FACE_TYPE::Front), GL_FRONT},
        {"FrontAndBack", of(OV_FACE_TYPE::FrontAndBack), GL_FRONT_AND_BACK},
        {"Fill", of(OV_POLYGON_MODE::Fill), GL_FILL},
        {"One", of(OV_BLENDING_FACTOR::One), GL_ONE},
        {"SrcAlpha", of(OV_BLENDING_FACTOR::SrcAlpha), GL_SRC_ALPHA},
        {"OneMinusSrcAlpha", of(OV_BLENDING_FACTOR::OneMinusSrcAlpha), GL_ONE_MINUS_SRC_ALPHA},
        {"ConstantAlpha", of(OV_BLENDING_FACTOR::ConstantAlpha), 0x8003},        // GL_CONSTANT_ALPHA
        {"OneMinusConstantAlpha", of(OV_BLENDING_FACTOR::OneMinusConstantAlpha), 0x8004},
        {"Repeat", of(OV_TAM::Repeat), GL_REPEAT},
        {"Bilinear", of(OV_TFM::Bilinear), GL_LINEAR},
        {"RGBA", of(OV_PIXEL_FORMAT::RGBA), GL_RGBA},
    };
    for (const Named& n : named) {
        unsigned value = 12345;
        EXPECT_TRUE(n.toGl(&value)) << n.name;
        EXPECT_EQ(value, n.gl) << n.name;
    }

    // A value outside the table (reachable only by a cast) is refused, not guessed.
    unsigned untouched = 7;
    EXPECT_FALSE(ovToGl(OV_RENDERER_STATE(999), &untouched));
    EXPECT_EQ(untouched, 7u);

    // One kind cannot stand in for another, nor a bare number for either.
    static_assert(!std::is_convertible_v<int, OV_RENDERER_STATE>);
    static_assert(!std::is_convertible_v<OV_EVENT, OV_RENDERER_STATE>);
    static_assert(!std::is_convertible_v<OV_VERTEX_ATTRIB, int>);
}

namespace {

// Every triangle winds counter-clockwise seen from the side its normals face.
void expectOutwardWinding(ovMeshData& data)
{
    const auto& v = data.vertices();
    const auto& idx = data.indices();
    for (size_t i = 0; i < idx.size(); i += 3) {
        const float* a = v[idx[i]].position;
        const float* b = v[idx[i + 1]].position;
        const float* c = v[idx[i + 2]].position;
        const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const float w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        // n is the cross product (b - a) x (c - a), which points along the normal when the
        // triangle winds counter-clockwise; for a = (0,0,0), b = (1,0,0), c = (0,1,0) it is
        // (0,0,1), and its dot product with a +z normal is positive. Only the first vertex's
        // normal is consulted.
        const float n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        const float* vn = v[idx[i]].normal;
        ASSERT_GT(n[0] * vn[0] + n[1] * vn[1] + n[2] * vn[2], 0.0f) << "triangle " << i / 3;
    }
}

} // namespace

TEST(EngineMesh, TorusIsARingAroundTheYAxis)
{
    ovMesh mesh("torus");
    // Ring radius 50, tube radius 15: every vertex lies 15 from the circle of radius 50 in the x-z
    // plane, hence 225 = 15 x 15 below and a bounding radius of 50 + 15 = 65.
    mesh.buildTorus(50.0f, 15.0f, 20);
    ovMeshData* data = mesh.getMeshData();
    EXPECT_EQ(data->getNumFaces(), 6400);
    for (const ovVertex& v : data->vertices()) {
        const float ring = std::sqrt(v.position[0] * v.position[0] + v.position[2] * v.position[2]);
        // On the tube's surface, and the tube's centre line lies in the x-z plane.
        ASSERT_NEAR((ring - 50.0f) * (ring - 50.0f) + v.position[1] * v.position[1], 225.0f, 0.05f);
        ASSERT_NEAR(std::hypot(v.normal[0], v.normal[1], v.normal[2]), 1.0f, 1e-4f);
        ASSERT_GE(v.texCoord[1], 0.0f);
        ASSERT_LE(v.texCoord[1], 1.0f);
    }
    expectOutwardWinding(*data);
    EXPECT_NEAR(mesh.getBoundingSphere().w, 65.0f, 0.01f);
}

TEST(EngineMesh, BoxFacesAndSubdivisions)
{
    ovMesh mesh("box");
    // A cube of side 70 centred on the origin reaches 35 along each axis; each face has 4 x 4
    // cells of two triangles, 192 in all.
    mesh.buildBox(70.0f, 70.0f, 70.0f, 4, 4, 4);
    ovMeshData* data = mesh.getMeshData();
    EXPECT_EQ(data->getNumFaces(), 6 * 4 * 4 * 2);
    for (const ovVertex& v : data->vertices())
        for (int k = 0; k < 3; ++k)
            ASSERT_LE(std::fabs(v.position[k]), 35.0f + 1e-4f);
    expectOutwardWinding(*data);

    ovMesh uneven("uneven");
    uneven.buildBox(10.0f, 20.0f, 30.0f, 1, 2, 3);
    // Faces across x: y by z = 2 x 3 cells; across y: 1 x 3; across z: 1 x 2.
    EXPECT_EQ(uneven.getMeshData()->getNumFaces(), 2 * 2 * (6 + 3 + 2));
    expectOutwardWinding(*uneven.getMeshData());
}

TEST(EngineMesh, NormalOperationsCloseSeamsAndFollowScaling)
{
    ovMesh mesh("torus");
    mesh.buildTorus(50.0f, 15.0f, 20);
    // The snapshot must come before computeNormals: it keeps the analytic normals from buildTorus
    // as the reference, and taken afterwards it would compare computed normals with themselves.
    mesh.initOriginalVertexData(OV_VERTEX_ATTRIB::Position | OV_VERTEX_ATTRIB::Normal);
    mesh.computeNormals();
    mesh.averageNormals(0.1f);
    auto& vertices = mesh.getMeshData()->vertices();
    const auto& original = mesh.getOriginalVertexData();
    ASSERT_EQ(original.size(), vertices.size());
    // After welding, computed normals agree with the analytic ones, seams included.
    for (size_t i = 0; i < vertices.size(); ++i) {
        const float* n = vertices[i].normal;
        const float* a = original[i].normal;
        // A dot product above 0.995 between unit normals allows at most about 5.7 degrees between
        // them.
        ASSERT_GT(n[0] * a[0] + n[1] * a[1] + n[2] * a[2], 0.995f) << i;
    }
    // The seam: the first and last ring columns share position and normal.
    const size_t column = 41; // 2 x 20 tube segments + 1
    // With columns of 41 vertices stored one after another, last indexes the first vertex of the
    // final column, the partner of vertex 0 across the seam.
    const size_t last = vertices.size() - column;
    EXPECT_NEAR(vertices[0].normal[0], vertices[last].normal[0], 1e-5f);
    EXPECT_NEAR(vertices[0].normal[1], vertices[last].normal[1], 1e-5f);

    mesh.scaleVertices(2.0f, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(vertices[0].position[0], original[0].position[0] * 2.0f);
    for (const ovVertex& v : vertices)
        ASSERT_NEAR(std::hypot(v.normal[0], v.normal[1], v.normal[2]), 1.0f, 1e-4f);
    mesh.scaleVertices(0.0f, 1.0f, 1.0f); // refused: it would flatten the mesh
    EXPECT_FLOAT_EQ(vertices[0].position[0], original[0].position[0] * 2.0f);
}

TEST(EngineMesh, FaceMaterialsGroupIntoOneDrawPerMaterial)
{
    // Both names must exist in the manager before they are assigned; the third name below never
    // does.
    ovMaterialMgr::getInstance()->createMaterial("face_a");
    ovMaterialMgr::getInstance()->createMaterial("face_b");
    ovMesh mesh("box");
    mesh.buildBox(1, 1, 1, 1, 1, 1);
    const int faces = mesh.getMeshData()->getNumFaces();
    mesh.assignMaterialToFaces("face_a", 0, faces - 1);
    // Every face first gets face_a, then faces 2 and 3 are moved to face_b; the unknown name
    // changes nothing, which leaves two groups, and grouping neither adds nor drops faces.
    mesh.assignMaterialToFaces("face_b", 2, 3);
    mesh.assignMaterialToFaces("no_such_material", 0, 1);
    mesh.commitMaterials();
    EXPECT_EQ(mesh.getFaceGroupCount(), 2);
    EXPECT_EQ(mesh.getMeshData()->getNumFaces(), faces);
    mesh.clearAllMaterials();
    EXPECT_EQ(mesh.getFaceGroupCount(), 0);
}

TEST(EngineNode, AutoSpinTurnsByDegreesPerSecondOnlyWhenRaised)
{
    ovMesh mesh("spinner");
    mesh.setAutoSpinAngles(0.0f, 90.0f, 0.0f);
    // One second at 90 degrees per second, yet (1,0,0) stays on x because the spin has not been
    // raised yet.
    mesh.update(1.0f);
    EXPECT_NEAR(mesh.getModelMatrix().transform({1, 0, 0, 1}).x, 1.0f, 1e-6f); // auto-spin not raised
    mesh.notifyEvent(OV_EVENT::AutoSpin, OV_TRUE);
    // Two half-second steps add up to the same 90 degrees as one full second, turning +x onto -z.
    mesh.update(0.5f);
    mesh.update(0.5f);
    const ovVector4 turned = mesh.getModelMatrix().transform({1, 0, 0, 1});
    EXPECT_NEAR(turned.x, 0.0f, 1e-5f);
    EXPECT_NEAR(turned.z, -1.0f, 1e-5f); // a right-handed quarter turn about y
    // 4000 more seconds at 90 degrees per second is exactly 1000 turns, so the quarter turn must
    // still show; the wider tolerance allows for the float error of 4000 steps.
    for (int i = 0; i < 4000; ++i)
        mesh.update(1.0f); // 360000 degrees: kept within one turn
    EXPECT_NEAR(mesh.getModelMatrix().transform({1, 0, 0, 1}).z, -1.0f, 1e-4f);

    ovMesh pitched("pitched");
    // A 90-degree pitch in local space carries +y onto +z.
    pitched.getTripod()->pitch(90.0f, OV_TRANSFORM_SPACE::Local);
    const ovVector4 up = pitched.getModelMatrix().transform({0, 1, 0, 1});
    EXPECT_NEAR(up.z, 1.0f, 1e-6f); // the ring's axis turns toward the camera (+z)
}
