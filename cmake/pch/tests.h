// Precompiled for the test programs: the widgets set, GoogleTest and the
// printers that make a failed comparison of Qt values read as text.
#pragma once

#include "widgets.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/print_to.h"
