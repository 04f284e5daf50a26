// Matrixunit: the engine's 4x4 matrix and four-component column vector.
// Storage is column by column: e[4c + r] is row r, column c; translation in e12..e14.
#pragma once

#include "engine/EngineStatus.h"

struct Matrix4x4 {
    float e[16];   // undefined until SetZero, SetIdentity or element writes

    int SetZero();       // StatusOk
    int SetIdentity();   // StatusOk
};

struct Matrix4x1 {
    float x, y, z, w;   // points carry w = 1
};

// r = M * v. Each component sums x, y, z, w terms in that order in double and
// rounds to float once, when stored. M is taken by value on purpose.
Matrix4x1 MatrixTimesVector(Matrix4x4 M, const Matrix4x1& v);
