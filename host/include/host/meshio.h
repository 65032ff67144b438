// A mesh in a scene file: its vertices, faces, texture and colour vertices
// and faces and its face selection, each table one chunk, written field by
// field. A file without a selection loads with none.
#pragma once

#include "host/api.h"
#include "host/ioapi.h"
#include "host/mesh.h"

HOST_API IOResult SaveMesh(ISave *isave, const Mesh &mesh);
// Reads the chunks of a mesh at the current level into mesh. A table whose
// count does not match its chunk, a face that names a vertex outside its
// table or an unknown chunk answers IO_ERROR and leaves mesh as it was.
HOST_API IOResult LoadMesh(ILoad *iload, Mesh &mesh);
