// What the FuncStorage tests share: a FuncStorage object of the built library, reached the way a
// host reaches it (tests/support/LibraryObject.h), and the BSTR helpers.
#pragma once

#include <gtest/gtest.h>

#include "tests/support/BstrHelpers.h"
#include "tests/support/LibraryObject.h"
