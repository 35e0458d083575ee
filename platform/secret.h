// Texts that held a password.
#pragma once

#include <algorithm>
#include <string>

// Overwrites |secret| before its memory goes back, and empties it.
inline void WipeSecret(std::string& secret) {
  std::fill(secret.begin(), secret.end(), '\0');
  secret.clear();
}
