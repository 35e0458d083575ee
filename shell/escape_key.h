// The Esc key, polled between the articles of a title listing.
#pragma once

// True when the key counts as held down now, and after Ctrl-C or a request
// to end the program (platform/interrupt.h).
bool EscapeKeyDown();

// Replaces the poll (tests hold the key down at a chosen poll); nullptr
// restores the keyboard.
using EscapeKeyPoll = bool (*)();
void SetEscapeKeyPoll(EscapeKeyPoll poll);
