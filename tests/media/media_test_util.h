// Helpers shared by the media tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "tests/error_of.h"
#include "tests/support/files.h"
#include "tests/support/scratch_fixture.h"
#include "xml/convert.h"

using TTempDirTest = TInScratchFolder<>;
