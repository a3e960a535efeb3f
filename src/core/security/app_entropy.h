#pragma once

// Plain C++ (no Qt): shared with the Win32 code.

namespace velora {

// The optional entropy of every protect and unprotect call. It is not a secret:
// it only keeps other programs of the same user from unsealing our key file by
// accident. A key file sealed under one value never opens under another, so it
// must never change. The same text is SecretboxKeyProtector::defaultEntropy().
inline constexpr char kApplicationEntropy[] = "Velora-POS::key-protection::v1!";
static_assert(sizeof(kApplicationEntropy) - 1 == 31);

}  // namespace velora
