#pragma once

// Where a test program writes its pictures and finds its fixtures. CTest
// hands both folders over in the environment rather than the compiler in a
// define, so that a test's object holds no clone's absolute path and a fresh
// clone's build reuses the compiler cache.

#include <QString>

namespace velora::testing {

// The build folder (its screens/ subfolder takes the pictures). Run by hand,
// a program finds it as the folder above its own.
QString testBuildDir();

// The source folder of the running test program (its fixtures/ and golden/).
// Run by hand, it is read from the file `<program>.source` the build writes
// beside the program.
QString testSourceDir();

}  // namespace velora::testing
