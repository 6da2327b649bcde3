/*
 * Checks that an engine can be built, run one frame and be taken down.
 */
#include <gtest/gtest.h>
#include "support/TestEngine.h"
TEST(EngineSmoke, Builds) { velquin::testing::TestEngine t; t.Frame(); SUCCEED(); }
