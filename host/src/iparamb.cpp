#include "host/iparamb.h"

// The faces' tables live in the host.
IParamArray::~IParamArray() {}
IParamBlock::~IParamBlock() {}
