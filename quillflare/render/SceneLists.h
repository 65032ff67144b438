// The scene's atmospherics and render effects, found, added and removed by
// Class_ID. Every call goes through the core interface; nothing is kept.
#pragma once

#include "host/classid.h"

class Atmospheric;
class Effect;

// The n-th (from 0) entry of the list whose class is id; null when there are not that many.
Atmospheric *FindAtmosphericByID(Class_ID id, int n);
// Makes an atmospheric of class id and appends it: 1, or 0 when the host cannot make one.
int AddAtmosphericByID(Class_ID id);
// Removes the n-th entry of class id: 1, or 0 when there is none.
int DeleteAtmosphericByID(Class_ID id, int n);

Effect *FindEffectByID(Class_ID id, int n);
int AddEffectByID(Class_ID id);
int DeleteEffectByID(Class_ID id, int n);
