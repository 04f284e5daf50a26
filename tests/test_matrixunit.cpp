// Matrixunit: clear, identity and the matrix-by-vector product with its
// summation order and precision.
#include "engine/Matrixunit.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

Matrix4x4 Garbage()
{
    Matrix4x4 m;
    for (float& x : m.e) x = 7.5f;
    return m;
}

Matrix4x4 Identity()
{
    Matrix4x4 m = Garbage();
    m.SetIdentity();
    return m;
}

void ExpectVector(const Matrix4x1& r, const Matrix4x1& expected)
{
    EXPECT_EQ(r.x, expected.x);
    EXPECT_EQ(r.y, expected.y);
    EXPECT_EQ(r.z, expected.z);
    EXPECT_EQ(r.w, expected.w);
}

}   // namespace

TEST(Matrix4x4, SetZeroAndSetIdentityWriteAllSixteenElements)
{
    Matrix4x4 zero = Garbage();
    EXPECT_EQ(zero.SetZero(), 0);
    for (float x : zero.e) EXPECT_EQ(x, 0.0f);

    const Matrix4x4 id = Identity();
    for (int i = 0; i < 16; i++) EXPECT_EQ(id.e[i], i % 5 == 0 ? 1.0f : 0.0f) << "element " << i;
}

TEST(MatrixTimesVector, KnownProducts)
{
    Matrix4x4 translate = Identity();
    translate.e[12] = 5;
    translate.e[13] = 6;
    translate.e[14] = 7;
    Matrix4x4 project = Garbage();
    project.SetZero();
    project.e[0] = project.e[5] = project.e[10] = 1;
    project.e[11] = 0.5f;   // row 3, column 2: w = z / 2

    struct Case {
        const char* name;
        Matrix4x4 m;
        Matrix4x1 v, expected;
    };
    const Case cases[] = {
        {"identity", Identity(), {1, 2, 3, 1}, {1, 2, 3, 1}},
        {"translation moves a point", translate, {1, 2, 3, 1}, {6, 8, 10, 1}},
        {"translation keeps a direction", translate, {1, 2, 3, 0}, {1, 2, 3, 0}},
        {"perspective term in e11", project, {1, 2, 4, 1}, {1, 2, 4, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Matrix4x4 before = c.m;
        ExpectVector(MatrixTimesVector(c.m, c.v), c.expected);
        EXPECT_EQ(std::memcmp(&before, &c.m, sizeof before), 0);
    }
}

// Each component is ((x e_j + y e_4+j) + z e_8+j) + w e_12+j in double, rounded once.
TEST(MatrixTimesVector, SumsInOrderInDoubleAndRoundsOnce)
{
    struct Case {
        const char* name;
        float terms[4];
        float expected;
    };
    const Case cases[] = {
        // Float partial sums would lose the 1 next to 1e8 and give 0.
        {"partial sums in double", {1e8f, 1.0f, -1e8f, 0.0f}, 1.0f},
        // x term first: 1 vanishes into 2^60 before -2^60 comes; w-first order would keep it.
        {"x term first", {1.0f, 0x1p60f, -0x1p60f, 0.0f}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix4x4 m = Garbage();
        m.SetZero();
        for (int row = 0; row < 4; row++)
            for (int col = 0; col < 4; col++) m.e[4 * col + row] = c.terms[col];
        const Matrix4x1 r = MatrixTimesVector(m, Matrix4x1{1, 1, 1, 1});
        ExpectVector(r, {c.expected, c.expected, c.expected, c.expected});
    }
}
