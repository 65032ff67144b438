// The object graph that the scene-file and object-graph readers save: a
// plug-in object (the carrier) that holds one of every class of the host and
// of the library that a scene can hold, filled with values, keys, maps and
// nested blocks. What a plug-in adds joins here.
#pragma once

#include <string>
#include <vector>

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

// Meshes (the default scene for variant 0), a camera, lights, materials with
// maps, an animated transform and the space warps, bound to bound when given.
class Interface;
class INode;
struct HostSceneNodes {
    std::vector<INode *> meshes;
    INode *camera = nullptr, *light = nullptr, *sun = nullptr;
};
HostSceneNodes AddHostScene(Interface *ip, INode *bound, int variant);

// The scene-file reader, for readers of objects that live in scenes: the
// host's scene saved as a file (in memory), and an attempt that loads the
// input in place of a scene of its own (a failed load must keep that scene),
// reads every object of what loaded and saves it again. A plug-in object
// joins with a file that makes scenes holding it and one line:
//     FUZZ_READER(Name, budget, ItsSceneSeeds, SceneFileAttempt);
Bytes SaveSceneFile();
FuzzAttempt SceneFileAttempt(const Bytes &input);
// Puts the classes of every loaded plug-in module (vantor.dlu and the .dlo
// files) in the class directory, as the host does.
void RegisterModuleClasses();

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
