// A small text scene script: one command a line, so the demo drives the host
// as a user would (create objects of named classes, place and link nodes, set
// and key parameters by number, render frames). A '#' starts a comment that
// runs to the end of its line. The commands:
//
//   default                          add the host's default scene (its camera renders);
//                                    its meshes are the nodes ground, box, sphere, column
//   click NODE SUPERCLASS "CLASS" [OVER]  create an object of the class as a user does:
//                                    its create button, then a click in the perspective
//                                    viewport over node OVER's pivot (else its middle);
//                                    the node the click made is NODE
//   create NODE SUPERCLASS "CLASS"   a new object of the class so named (super class
//                                    as a number, e.g. 0x50), in a new node NODE
//   move NODE X Y Z                  place the node at a point of the world
//   link CHILD PARENT                make CHILD a child of PARENT
//   set NODE PID VALUE               set the object's parameter PID at time 0
//   key NODE PID FRAME VALUE         key the object's parameter PID at the frame
//   gradient NODE PID X R G B A      set the colour and alpha keys at X (0 to 1)
//                                    of the object's gradient parameter PID
//   render FILE FRAME...             render each frame through the scene's camera
//                                    to FILE, whose %03d becomes the frame number
//
// A parameter is found by its number in the object's first parameter block.
#pragma once

#include <string>

// Runs the script; false (with a message on stderr naming the line) at the
// first line that fails.
bool RunSceneScript(const std::string &path);
