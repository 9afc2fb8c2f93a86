// Single records (vectors, colours, vertices, faces) to and from XML elements.
// Number conversions are locale-independent ("." whatever the locale), so
// nothing needs setting process-wide at start-up.
#pragma once

#include <memory>

#include "media/types3d.h"
#include "xml/Tarvo_XMLParser.h"

// The child of that exact name; fails with `Missing element "<name>"`.
const TXMLNode& RequireChild(const TXMLNode& Element, const char* Name);

// Children X, Y, Z as reals.
void ReadVector(const TXMLNode& Element, TVector& Vector);
// Children R, G, B as integers; the low 8 bits are stored.
void ReadRGB(const TXMLNode& Element, TRGB& RGB);
// X, Y, Z; NX, NY, NZ when NX exists; U, V when U exists. Fields of an absent
// group are left as they are.
void ReadVertex(const TXMLNode& Element, TVertex& Vertex);
// A, B, C; AU, AV, BU, BV, CU, CV when AU exists. Normal is never touched.
void ReadFace(const TXMLNode& Element, TFace& Face);

// A new element "VECTOR" with children X, Y, Z.
std::unique_ptr<TXMLNode> VectorToXML(const TVector& Vector);
// A new element "RGB" with children R, G, B.
std::unique_ptr<TXMLNode> RGBToXML(const TRGB& RGB);
