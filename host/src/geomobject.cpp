#include "host/geomobject.h"

TriObject *CreateNewTriObject() {
    return new TriObject;
}
