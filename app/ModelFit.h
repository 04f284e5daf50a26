// ModelFit: a loaded model moved and scaled so that the layouts' cameras and
// light see it whole, whatever units its file used.
#pragma once
#include "engine/T3dobject.h"

// The bounding radius that fits a model to a layout: 0.3 times the camera's
// distance from the origin at the first frame (0.3 x sqrt(R^2 + 15^2) for
// "10 Objects", 0.3 x R for "1 Object", 0.3 x |(0, 200, -600)| for "1000
// Objects"). The camera's half field of view is 22.5 degrees, so a sphere of
// that radius spans asin(0.3) = 17.5 degrees of it: the model fills about
// three quarters of the picture's height and stays whole while the camera
// orbits; every point of it stays well inside the light's range of 500.
float FitRadiusFor(int layoutIndex, float orbitRadius);

// Moves and scales the Local vertices uniformly so that the centre of their
// bounding box is the origin and the farthest vertex is radius away from it;
// then recomputes each face normal from its moved corners (face colours kept)
// and the vertex normals, as the reader does after a load, and sets Radius to
// the new greatest distance (Radius otherwise only grows, and the view test
// needs the new, smaller or larger, sphere). An empty mesh is left alone.
void FitModel(T3DObject& object, float radius);

// The three-quarter view of a model, as thumbnails of 3D files are usually
// drawn: the model turned as a camera would see it from ThreeQuarterAzimuth
// to its side and ThreeQuarterElevation above it, with the light going along
// with the camera, so that the faces toward the camera are lit as in the
// front view. The turn is added to the object's Rotation (about its own
// centre; a fitted model's centre is the origin).
constexpr double ThreeQuarterAzimuth = 0.785398;     // 45 degrees, to the picture's right
constexpr double ThreeQuarterElevation = 0.523599;   // 30 degrees above its front
void TurnToThreeQuarterView(T3DObject& object);
