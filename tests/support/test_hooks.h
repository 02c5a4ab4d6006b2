#pragma once
#include "engine/ov_test_hooks.h"

#include <gtest/gtest.h>

// For tests that reach the program's frames or faults through the engine's
// test hooks, which a build may leave out (TUFTRUN_TEST_HOOKS=OFF): such a
// build reports the test as skipped, with the reason.
#define REQUIRE_TEST_HOOKS()                                                                                 \
    if (!Orvane_nsp::ovTestHooks::available)                                                                 \
    GTEST_SKIP() << "built without the engine's test hooks"
