#pragma once

#include "core/providers/stream_provider.h"
#include "data/staff/staff_repository.h"

namespace velora {

// Profile id -> permission wire name -> allowed, one entry per
// profile_permissions row; disposed with its last listener.
extern const StreamProvider<PermissionMatrix> profileOverridesProvider;
// Profile id -> the person's own discount ceiling (0..100); disposed with its
// last listener.
extern const StreamProvider<CeilingMap> profileDiscountCeilingsProvider;

}  // namespace velora
