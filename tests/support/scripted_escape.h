// The Esc key held down at a chosen poll of a title listing, for the tests
// that drive the listings in process: the fixture puts this poll in place of
// the keyboard for the test's lifetime.
#pragma once

#include <gtest/gtest.h>

#include <chrono>

#include "shell/escape_key.h"

class ScriptedEscape {
 public:
  // Past this many polls a listing that should have stopped has run away:
  // with |stopRunaway| the poll then reports the key, so the test fails
  // instead of hanging.
  static constexpr int kRunawayPolls = 20;

  explicit ScriptedEscape(bool stopRunaway = false) {
    s_polls = 0;
    s_pressAt = 0;
    s_stopRunaway = stopRunaway;
    SetEscapeKeyPoll(Poll);
  }
  ~ScriptedEscape() { SetEscapeKeyPoll(nullptr); }
  ScriptedEscape(const ScriptedEscape&) = delete;
  ScriptedEscape& operator=(const ScriptedEscape&) = delete;

  // The key is down at poll |n| (1: the first) and at no other; 0: never.
  void PressAt(int n) {
    s_polls = 0;
    s_pressAt = n;
  }
  // The polls since the last PressAt (or since the start).
  int Polls() const { return s_polls; }
  // When the key was reported down.
  std::chrono::steady_clock::time_point PressedAt() const { return s_pressed; }

 private:
  static bool Poll() {
    ++s_polls;
    if (s_polls == s_pressAt) {
      s_pressed = std::chrono::steady_clock::now();
      return true;
    }
    return s_stopRunaway && s_polls > kRunawayPolls;
  }

  static inline int s_polls = 0;
  static inline int s_pressAt = 0;
  static inline bool s_stopRunaway = false;
  static inline std::chrono::steady_clock::time_point s_pressed{};
};
