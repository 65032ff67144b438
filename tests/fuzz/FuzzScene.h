// The object graph that the scene-file and object-graph readers save: a
// plug-in object (the carrier) that holds one of every class of the host and
// of the library that a scene can hold, filled with values, keys, maps and
// nested blocks. What a plug-in adds joins here.
#pragma once

#include <string>

#include "FuzzReader.h"
#include "host/object.h"
#include "vantor/core/ParamBlock2.h"

// Puts the library's classes and the run's own (carrier, named map) in the
// class directory; once is enough, more does no harm.
void RegisterFuzzClasses();

// A carrier that holds nothing.
Object *NewCarrier();

// The carrier, holding everything; variant changes the values.
ReferenceTarget *RichGraph(int variant);

// A rich block of the library (Blocks_fuzz.cpp), and a read of every value of
// a block and its nested blocks (empty, or what was wrong).
ParameterBlock *RichBlock(int variant);
std::string ReadBlock(ParameterBlock *b, int depth = 0);

// Reads every object of a loaded graph once.
std::string ReadGraph(ReferenceTarget *root);

// A file of the run's own in the temporary folder, or in QUILL_FUZZ_TMP (one
// per process and name; deleted when the process ends).
std::string FuzzTempPath(const char *name);
void PutFileBytes(const std::string &path, const Bytes &bytes);
Bytes FileBytes(const std::string &path);
