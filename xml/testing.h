// For the tests and benchmarks of the XML unit, never for the program: what
// the unit keeps between documents.
#pragma once

#include <cstddef>

// Memory kept from the blocks of documents destroyed, for the next ones read.
size_t SpareXMLBlockBytes();
