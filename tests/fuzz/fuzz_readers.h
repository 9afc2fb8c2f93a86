// What the reader fuzz targets feed their bytes to: the XML reader (and
// writer) and the mesh loader. Only the XML and mesh code is included, so
// these targets need no SDL, GL or ODE. Refusing bad input with a TError is
// the expected outcome; anything worse is a finding.
#pragma once

#include <string>

#include "media/meshunit.h"
#include "xml/Tarvo_XMLParser.h"

inline void FeedXml(const std::string& Bytes) {
  TMemoryStream Stream(Bytes);
  TXMLDocument Document;
  try {
    Document.LoadFromStream(Stream);
    TStringWriteStream Out;
    Document.SaveToStream(Out);
  } catch (const TError&) {
  }
}

inline void FeedMesh(const std::string& Bytes) {
  TMemoryStream Stream(Bytes);
  TMesh Mesh;
  try {
    Mesh.LoadFromStream(Stream);
    Mesh.CalculateNormals();
  } catch (const TError&) {
  }
}
