// Message boxes of the product, answered without a window. A failed load of
// some readers says so in a box; a real box costs tens of milliseconds, which a
// long run cannot pay a million times. The modules' calls of MessageBoxA and
// MessageBoxW are sent (through their import tables, from outside their code)
// to an answer that counts the box and presses OK.
#pragma once

// Redirects the boxes of host.dll, vantor.dlu and the plug-in modules that are
// loaded; again is harmless.
void AnswerBoxesQuickly();
// The boxes answered so far.
unsigned long QuickBoxesAnswered();
