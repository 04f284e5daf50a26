// Matrixunit: clear, identity, and the matrix-by-vector product.
#include "engine/Matrixunit.h"

int Matrix4x4::SetZero()
{
    for (float& x : e) x = 0.0f;
    return StatusOk;
}

int Matrix4x4::SetIdentity()
{
    SetZero();
    // Diagonal element c sits at 4c + c = 5c, hence 0, 5, 10, 15.
    e[0] = e[5] = e[10] = e[15] = 1.0f;
    return StatusOk;
}

Matrix4x1 MatrixTimesVector(Matrix4x4 M, const Matrix4x1& v)
{
    float r[4];
    // Keep this grouping: TimesPoint, TimesVector and RowTimes4 repeat it to give identical bits.
    for (int j = 0; j < 4; j++)
        r[j] = float(((double(v.x) * M.e[j] + double(v.y) * M.e[4 + j]) + double(v.z) * M.e[8 + j]) +
                     double(v.w) * M.e[12 + j]);
    return Matrix4x1{r[0], r[1], r[2], r[3]};
}
